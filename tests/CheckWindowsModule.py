"""Reads the built DLL pair with pefile and checks what the loader and a host
rely on: 64-bit PE files, no thread-local storage directory (which would
make the loader refuse DisableThreadLibraryCalls), a version resource that
gives the terms of the COPYRIGHT file as its LegalCopyright, an
export table that holds the members of the list and nothing else (each by
name, none by number alone), load-time imports of the sibling, the kernel
and the shared C++ runtime alone, and the marks that let the loader place
each DLL anywhere in the 64-bit address space and keep its data from being
run as code.

    CheckWindowsModule.py --members LIST --module DLL --sibling DLL
        --runtime REGEX --cxxfilt LLVM_CXXFILT --undname LLVM_UNDNAME
        --copyright COPYRIGHT [--startup SYMBOL...] [--load-config]

The names are demangled in the scheme the compiler used: the Itanium one of
mingw-w64, where a constructor or the destructor is exported in its
complete-object and its base-object form, or Visual C++'s, where each
member has one name.

--startup names symbols of the toolchain's standard start-up code that each
DLL's symbol table must hold (mingw-w64, whose DLLs keep one).

--load-config says that each DLL carries a load configuration (Visual C++)
and is built with Control Flow Guard: the configuration holds the security
cookie, which the loader randomises and the module's stack checks read,
and the guard's table of valid call targets, and the module's indirect
calls go through the guard's dispatch.
"""

import argparse
import collections
import os
import re
import struct
import subprocess
import sys

import pefile

KERNEL = "KERNEL32.dll"
# What the module takes from the sibling, as the list of members writes it.
TRIM_SPACE = "qorm::StringUtil::TrimSpace(std::wstring const&)"
CHARACTERISTICS = ["DYNAMIC_BASE", "HIGH_ENTROPY_VA", "NX_COMPAT"]
GUARD_CHARACTERISTIC = "GUARD_CF"
# The guard's checks compiled in, and its table of targets present.
GUARD_FLAGS = 0x100 | 0x400
# A demangled name as the list of members writes it: without Visual C++'s
# access and calling convention, the standard types by their short names.
AS_LISTED = [
    (r"^[^(]*__cdecl ", ""),
    (r"(class|struct) ", ""),
    (r"std::(__cxx11::)?basic_string<wchar_t, std::char_traits<wchar_t>, "
     r"std::allocator<wchar_t> ?>", "std::wstring"),
    (r"std::vector<std::wstring, std::allocator<std::wstring ?> ?>", "std::vector<std::wstring>"),
    (r"\[abi:cxx11\]", ""),
    (r"\(void\)", "()"),
    (r" &", "&"),
]
# A constructor or the destructor: the last two names of its scope alike.
STRUCTORS = re.compile(r"(\w+)::~?\1\(")

failures = []


def fail(text):
    failures.append(text)


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.partition("\n")[0])
    parser.add_argument("--members", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--sibling", required=True)
    parser.add_argument("--runtime", required=True, type=re.compile)
    parser.add_argument("--cxxfilt", required=True)
    parser.add_argument("--undname", required=True)
    parser.add_argument("--copyright", required=True)
    parser.add_argument("--startup", nargs="*", default=[])
    parser.add_argument("--load-config", action="store_true")
    return parser.parse_args()


def read_members(path):
    with open(path, encoding="utf-8") as lines:
        return [line.rstrip("\n") for line in lines if line.strip() and not line.startswith("#")]


def directory(pe, name):
    index = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_" + name]
    return pe.OPTIONAL_HEADER.DATA_DIRECTORY[index]


def is_64_bit(dll, pe):
    machine, magic = pe.FILE_HEADER.Machine, pe.OPTIONAL_HEADER.Magic
    if (machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]
            and magic == pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS):
        return True
    fail(f"{dll} is not a 64-bit PE file: machine 0x{machine:x}, "
         f"optional header magic 0x{magic:x} (PE32+ for x86-64 is 0x8664, 0x20b)")
    return False


def check_layout(dll, pe):
    tls = directory(pe, "TLS").Size
    if tls:
        fail(f"{dll} has a thread-local storage directory of 0x{tls:x} bytes")
    resources = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    types = [entry.id for entry in resources.entries] if resources else []
    if pefile.RESOURCE_TYPE["RT_VERSION"] not in types:
        fail(f"{dll} has no version resource; its resource types are {types}")


def version_strings(pe):
    return {key.decode(): value.decode()
            for info in getattr(pe, "FileInfo", []) for entry in info
            for table in getattr(entry, "StringTable", []) for key, value in table.entries.items()}


def check_copyright(dll, pe, path):
    with open(path, encoding="utf-8") as file:
        terms = file.read().strip()
    stated = version_strings(pe).get("LegalCopyright")
    if stated != terms:
        fail(f"{dll} states {stated!r} as its LegalCopyright, not the terms of {path}")


def check_characteristics(dll, pe, expected):
    marks = pe.OPTIONAL_HEADER.DllCharacteristics
    for name in expected:
        if not marks & pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_" + name]:
            fail(f"{dll} is not marked {name}: its DLL characteristics are 0x{marks:04x}")


def load_config(dll, pe):
    """The DLL's load configuration, checked, or None where it has none."""
    if not directory(pe, "LOAD_CONFIG").Size or not hasattr(pe, "DIRECTORY_ENTRY_LOAD_CONFIG"):
        fail(f"{dll} has no load configuration directory")
        return None
    config = pe.DIRECTORY_ENTRY_LOAD_CONFIG.struct
    if not config.SecurityCookie:
        fail(f"{dll}'s load configuration has no security cookie")
    if config.GuardFlags & GUARD_FLAGS != GUARD_FLAGS:
        fail(f"{dll}'s load configuration does not show Control Flow Guard: guard flags "
             f"0x{config.GuardFlags:x}, expected 0x{GUARD_FLAGS:x} among them")
    if not config.GuardCFFunctionTable or not config.GuardCFFunctionCount:
        fail(f"{dll}'s load configuration has no table of Control Flow Guard's call targets")
    return config


def imported(pe):
    """The names of the DLLs this one imports at load time, each with its
    imports: their names, or None for one imported by number."""
    return {entry.dll.decode(): [symbol.name and symbol.name.decode()
                                 for symbol in entry.imports]
            for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])}


def check_imports(dll, imports, allowed, runtime):
    for name in imports:
        if name not in allowed and not runtime.search(name):
            fail(f"{dll} imports {name}, which is neither the sibling, the kernel nor the "
                 f"runtime ({runtime.pattern})")


def symbol_names(data, pe):
    """The names in the COFF symbol table: 18 bytes a symbol, each followed
    by its auxiliary records, then the table of the names longer than 8
    bytes, which a symbol names by its offset there."""
    start, count = pe.FILE_HEADER.PointerToSymbolTable, pe.FILE_HEADER.NumberOfSymbols
    strings = start + 18 * count
    names, index = set(), 0
    while index < count:
        record = data[start + 18 * index:start + 18 * (index + 1)]
        zeros, offset = struct.unpack_from("<II", record)
        if zeros:
            names.add(record[:8].rstrip(b"\0").decode())
        else:
            names.add(data[strings + offset:data.index(b"\0", strings + offset)].decode())
        index += 1 + record[17]
    return names


def check_startup(dll, data, pe, startup):
    names = symbol_names(data, pe)
    for symbol in startup:
        if symbol not in names:
            fail(f"{dll} lacks the standard start-up code's {symbol}")


def addressed_by_code(pe, address):
    """Whether an instruction of the code addresses `address` relative to
    the instruction pointer: a ModRM byte of mod 00 and r/m 101, then a
    displacement counted from the end of the instruction. The loads that
    read the cookie and the calls through the dispatch end with that
    displacement, so its end is the instruction's."""
    for section in pe.sections:
        if not section.Characteristics & pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_EXECUTE"]:
            continue
        code = section.get_data()
        end = pe.OPTIONAL_HEADER.ImageBase + section.VirtualAddress + 4
        for at in range(1, len(code) - 3):
            if code[at - 1] & 0xC7 == 0x05 and end + at + struct.unpack_from(
                    "<i", code, at)[0] == address:
                return True
    return False


def check_module_code(dll, pe, config):
    """Only a function with a buffer on its stack reads the cookie, and only
    one with an indirect call goes through the dispatch: the sibling has
    neither, so the module alone is checked."""
    if not addressed_by_code(pe, config.SecurityCookie):
        fail(f"no code of {dll} reads the security cookie at 0x{config.SecurityCookie:x}: "
             "no stack checks")
    dispatch = config.GuardCFDispatchFunctionPointer
    if not addressed_by_code(pe, dispatch):
        fail(f"no indirect call of {dll} goes through Control Flow Guard's dispatch at "
             f"0x{dispatch:x}")


def is_itanium(name):
    return name.startswith("_Z")


def demangle(names, cxxfilt, undname):
    """Each name as the list of members writes it."""
    itanium = [name for name in names if is_itanium(name)]
    microsoft = [name for name in names if name.startswith("?")]
    demangled = {name: name for name in names}
    if itanium:
        lines = run(cxxfilt, itanium).splitlines()
        demangled.update(zip(itanium, lines))
    if microsoft:
        # llvm-undname writes each name on a line of its own, then its
        # meaning, then an empty line.
        blocks = run(undname, microsoft).strip("\n").split("\n\n")
        demangled.update(zip(microsoft, [block.split("\n")[1] for block in blocks]))
    return {name: as_listed(text) for name, text in demangled.items()}


def run(tool, names):
    return subprocess.run([tool, *names], capture_output=True, text=True, check=True).stdout


def as_listed(name):
    for pattern, replacement in AS_LISTED:
        name = re.sub(pattern, replacement, name)
    return name


def check_trim_space(dll, sibling, imports, demangled):
    names = imports.get(sibling, [])
    if TRIM_SPACE not in [demangled[name] for name in names if name]:
        fail(f"{dll} does not take {TRIM_SPACE} from {sibling} by name; it takes {names}")


def export_names(dll, pe):
    """The names that the module exports, each checked to be a name."""
    exports = getattr(pe, "DIRECTORY_ENTRY_EXPORT", None)
    if not exports:
        fail(f"{dll} exports nothing")
        return []
    if exports.name.decode() != dll:
        fail(f"{dll}'s export table names the module {exports.name.decode()}")
    for symbol in exports.symbols:
        if not symbol.name:
            fail(f"{dll} exports ordinal {symbol.ordinal} at 0x{symbol.address:x} by number "
                 "alone")
    return [symbol.name.decode() for symbol in exports.symbols if symbol.name]


def check_members(dll, members, listed, itanium):
    """Members, not names: under the Itanium scheme a constructor or the
    destructor is one member exported in two forms, which demangle alike."""
    counts = collections.Counter(listed)
    for member in counts:
        if member not in members:
            fail(f"{dll} exports a member that the list does not hold: {member}")
    for member in members:
        count = counts[member]
        forms = 2 if itanium and STRUCTORS.search(member) else 1
        if not count:
            fail(f"{dll} does not export {member}")
        elif count != forms and forms == 2:
            fail(f"{dll} exports {member} in {count} forms, not complete-object and "
                 "base-object")
        elif count != forms:
            fail(f"{dll} exports {member} {count} times")


def exit_on_failures(module):
    if failures:
        sys.exit(f"{module}:\n  " + "\n  ".join(failures))


def check_dll(path, arguments, allowed):
    """Checks what both DLLs must show, and returns the parsed file, its
    imports and its load configuration."""
    dll = os.path.basename(path)
    with open(path, "rb") as file:
        data = file.read()
    pe = pefile.PE(data=data)
    # The rest reads the fields of a PE32+ file where they would be.
    if not is_64_bit(dll, pe):
        exit_on_failures(arguments.module)
    check_layout(dll, pe)
    check_copyright(dll, pe, arguments.copyright)
    guard = [GUARD_CHARACTERISTIC] if arguments.load_config else []
    check_characteristics(dll, pe, CHARACTERISTICS + guard)
    config = load_config(dll, pe) if arguments.load_config else None
    imports = imported(pe)
    check_imports(dll, imports, allowed, arguments.runtime)
    check_startup(dll, data, pe, arguments.startup)
    return pe, imports, config


def check_module_imports(module, sibling, imports, runtime):
    for name in sibling, KERNEL:
        if name not in imports:
            fail(f"{module} does not import {name}")
    if not any(runtime.search(name) for name in imports):
        fail(f"{module} imports nothing of the C++ runtime ({runtime.pattern})")


def main():
    arguments = parse_arguments()
    module, sibling = (os.path.basename(path) for path in (arguments.module, arguments.sibling))
    check_dll(arguments.sibling, arguments, {sibling, KERNEL})
    pe, imports, config = check_dll(arguments.module, arguments, {sibling, KERNEL})
    check_module_imports(module, sibling, imports, arguments.runtime)
    if config:
        check_module_code(module, pe, config)

    exported = export_names(module, pe)
    from_sibling = [name for name in imports.get(sibling, []) if name]
    demangled = demangle(exported + from_sibling, arguments.cxxfilt, arguments.undname)
    check_trim_space(module, sibling, imports, demangled)
    listed = [demangled[name] for name in exported]
    itanium = any(is_itanium(name) for name in exported)
    check_members(module, read_members(arguments.members), listed, itanium)

    exit_on_failures(arguments.module)
    print(f"{arguments.module} exports:\n  " + "\n  ".join(sorted(set(listed))))


main()
