// The version header carries project(VERSION), as the build that made it
// passes it here, and holds macros only.
#include <qorm/Version.h>

#include <gtest/gtest.h>

#include <string>

TEST(Version, HeaderCarriesTheProjectsVersion)
{
    EXPECT_EQ(QORM_SOCKETPORTCONFIGDATA_VERSION_MAJOR, QORM_EXPECTED_MAJOR);
    EXPECT_EQ(QORM_SOCKETPORTCONFIGDATA_VERSION_MINOR, QORM_EXPECTED_MINOR);
    EXPECT_EQ(QORM_SOCKETPORTCONFIGDATA_VERSION_PATCH, QORM_EXPECTED_PATCH);
    EXPECT_EQ(std::string(QORM_SOCKETPORTCONFIGDATA_VERSION_STRING),
              std::to_string(QORM_SOCKETPORTCONFIGDATA_VERSION_MAJOR) + "." +
                  std::to_string(QORM_SOCKETPORTCONFIGDATA_VERSION_MINOR) + "." +
                  std::to_string(QORM_SOCKETPORTCONFIGDATA_VERSION_PATCH));
}
