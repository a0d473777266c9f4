// The public headers as a host includes them; the build compiles this file
// under every C++ standard that hosts may use.
#include <qorm/SocketPortConfigRequest.h>
#include <qorm/SocketPortConfigResponse.h>
#include <qorm/Version.h>

static_assert(QORM_SOCKETPORTCONFIGDATA_VERSION_MAJOR >= 1, "the version header is usable");
