// Throughput of the update download: DownloadFile (2048-byte reads, progress shown by the progress dialog on
// the GUI thread, as in the program) against the curl command line, alternating, on the same local URL.
// Usage: bench_download <host:port> <expected size> <output folder> [runs]
#include "gui/qt/CUpdateProgressDlg.h"
#include "platform/linux/CCurlHttpClient.h"
#include "platform/linux/FileOutput.h"
#include "ports/IFileOutput.h"
#include "ports/IHttpClient.h"
#include "ports/IUpdateDialogs.h"
#include "update/CInternetUpdate.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// One download through the engine with its progress dialog open; seconds, or a negative number on failure.
double RunVelquist(const std::string& host, int expected, const std::string& target)
{
    std::remove(target.c_str()); // the download is always a file made new
    velquist::CInternetUpdate engine;
    engine.m_productName = "Velquist";
    engine.AllocateTransferBuffer();
    velquist::CUpdateProgressDlg dialog(engine);
    engine.SetProgressView(dialog.View());
    double seconds = -1;
    std::thread worker;
    dialog.SetInitHandler([&](velquist::CUpdateProgressDlg&) {
        worker = std::thread([&] {
            const auto start = Clock::now();
            const int total = engine.DownloadFile(target, host, "/ftp/bin", "Velquist", engine.m_transferBuffer,
                                                  engine.m_bufferSize, expected);
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            if (total == expected) {
                seconds = elapsed;
            }
            engine.ProgressView()->Close();
        });
        return true;
    });
    dialog.DoModal();
    worker.join();
    return seconds;
}

double RunCurl(const std::string& host, const std::string& target)
{
    const std::string command
        = "curl -s --fail --noproxy '*' -o '" + target + "' 'http://" + host + "//ftp/bin/Velquist'";
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    return status == 0 ? elapsed : -1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <host:port> <expected size> <output folder> [runs]\n", argv[0]);
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const std::string host = argv[1];
    const int expected = std::atoi(argv[2]);
    const std::string folder = argv[3];
    const int runs = argc > 4 ? std::atoi(argv[4]) : 7;

    velquist::CCurlHttpClient::Settings settings;
    settings.proxy = "";
    velquist::CCurlHttpClient client(settings);
    velquist::SetHttpClient(&client);
    velquist::CLinuxFileOutput output;
    velquist::SetFileOutput(&output);

    std::vector<double> velquistTimes;
    std::vector<double> curlTimes;
    const double megabytes = expected / 1e6;
    for (int i = 0; i < runs; ++i) {
        const double v = RunVelquist(host, expected, folder + "/VelquistDownload");
        const double c = RunCurl(host, folder + "/curl-download");
        if (v <= 0 || c <= 0) {
            std::fprintf(stderr, "run %d failed (velquist %.3f s, curl %.3f s)\n", i + 1, v, c);
            return 1;
        }
        velquistTimes.push_back(v);
        curlTimes.push_back(c);
        std::printf("run %d: DownloadFile %.3f s (%.0f MB/s), curl %.3f s (%.0f MB/s)\n", i + 1, v, megabytes / v, c,
                    megabytes / c);
    }
    const double v = Median(velquistTimes);
    const double c = Median(curlTimes);
    std::printf("median of %d: DownloadFile %.0f MB/s, curl %.0f MB/s, ratio %.2f x curl (target 0.80)\n", runs,
                megabytes / v, megabytes / c, c / v);
    velquist::SetFileOutput(nullptr);
    velquist::SetHttpClient(nullptr);
    return 0;
}
