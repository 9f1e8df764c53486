// main() of the Windows test programs.
#include <gmock/gmock.h>

#include <windows.h>

#include <cstdlib>
#include <ctime>

int main(int argc, char** argv)
{
    // Wine hands the Unix TZ on to Windows programs, where the C runtime would read it in its own format;
    // the tests expect the zone that Windows itself reports.
    ::SetEnvironmentVariableW(L"TZ", nullptr);
    ::_putenv_s("TZ", "");
    ::_tzset();
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
