// Throughput of the update download: DownloadFile (2048-byte reads, progress relayed to a status line and a bar
// on the GUI thread, as in the program) against the curl command line, alternating, on the same local URL.
// Usage: bench_download <host:port> <expected size> <output folder> [runs]
#include "gui/qt/GuiThread.h"
#include "platform/fake/CFakeRegistryStore.h"
#include "platform/linux/CCurlHttpClient.h"
#include "platform/linux/FileOutput.h"
#include "ports/ICredentialProtector.h"
#include "update/CGuiThreadViews.h"
#include "update/CProxyAuthenticate.h"
#include "update/CUpdateRequests.h"
#include "views/IMessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The list is taken by value, so the sort leaves the caller's run order alone. An even count gives
// the mean of the two middle values: 1, 2, 4 and 8 give 3.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Nothing in the benchmark asks for credentials or shows a message.
class CNoProtector final : public velquist::ICredentialProtector {
public:
    Result Protect(std::string_view) override { return {Status::KeyUnavailable, {}}; }
    Result Unprotect(std::string_view) override { return {Status::KeyUnavailable, {}}; }
};
class CNoPrompt final : public velquist::IProxyCredentialsView {
public:
    velquist::ProxyCredentialsAnswer RunProxyCredentials() override { return {}; }
};
class CNoBoxes final : public velquist::IMessageBox {
public:
    int Show(const std::string&, const std::string&, velquist::MbButtons, velquist::MbIcon) override { return 1; }
};

// A status line and a bar, as the progress dialog has them.
class CProgressWindow final : public QDialog, public velquist::IRetrievalProgress {
public:
    CProgressWindow()
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_status);
        m_bar->setRange(0, velquist::kProgressRange);
        layout->addWidget(m_bar);
    }
    void SetStatusText(const std::string& text) override { m_status->setText(QString::fromStdString(text)); }
    void SetProgressPos(int position) override { m_bar->setValue(position); }
    // The window stays open for the whole download and has no button to hide it, so these two
    // calls have nothing to do here.
    void ShowAgain() override { }
    void DisableHide() override { }
    // Ends window.exec() in RunVelquist, which would otherwise go on running after the download.
    void Close() override { done(0); }

private:
    // Both widgets are children of the dialog, which deletes them. These initialisers run before
    // the constructor's body, so the layout can take them there.
    QLabel* m_status = new QLabel(this);
    QProgressBar* m_bar = new QProgressBar(this);
};

// One download with its progress window open; seconds, or a negative number on failure.
double RunVelquist(velquist::IHttpClient& client, velquist::IFileOutput& output, const std::string& host, int expected,
                   const std::string& target)
{
    std::remove(target.c_str()); // the download is always a file made new
    CNoProtector protector;
    CNoPrompt prompt;
    CNoBoxes boxes;
    velquist::CFakeRegistryStore store; // no stored proxy credentials
    velquist::CProxyAuthenticate proxyAuth(store, protector, prompt);
    velquist::CUpdateRequests requests(client, output, proxyAuth, boxes);
    requests.SetProductName("Velquist");
    velquist::CQtGuiThread gui;
    CProgressWindow window;
    auto relay = std::make_shared<velquist::CProgressRelay>(gui, window);
    // Stays negative unless the whole file arrives. The worker writes it and this thread reads it
    // only after join(), so it needs no lock.
    double seconds = -1;
    std::thread worker;
    // The timer fires only once exec() runs the event loop. The worker therefore starts with the
    // dialog open, and its Close() cannot come before there is a loop to end.
    QTimer::singleShot(0, &window, [&] {
        worker = std::thread([&] {
            std::vector<char> buffer(velquist::CUpdateRequests::kTransferBufferSize);
            // The clock starts after the buffer is allocated and stops before Close(), so neither
            // is part of the measured time.
            const auto start = Clock::now();
            const int total = requests.DownloadFile(target, host, "/ftp/bin", "Velquist", buffer.data(),
                                                    static_cast<int>(buffer.size()), expected, *relay);
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            // A total that differs from the expected size counts as a failure, however fast it
            // was.
            if (total == expected) {
                seconds = elapsed;
            }
            // Called after a failed download too, or exec() below would not return.
            relay->Close();
        });
    });
    window.exec();
    // The worker uses the locals of this function by reference, so it has to end before they go
    // out of scope.
    worker.join();
    // Done while the window still exists and after the worker's last use of the relay.
    relay->Detach();
    return seconds;
}

// The time includes starting the shell and the curl process, not the transfer alone. With --fail
// an HTTP error gives a non-zero status and so -1, instead of a quick "success" that saved an
// error page.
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

// Exit codes: 0 when all runs succeeded, 1 at the first failed run, 2 for missing arguments.
int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <host:port> <expected size> <output folder> [runs]\n", argv[0]);
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt reads the platform variable while this object is built, so it is set before. The last
    // argument of setenv, 0, keeps a platform that the caller has chosen.
    QApplication app(argc, argv);
    const std::string host = argv[1];
    const int expected = std::atoi(argv[2]);
    const std::string folder = argv[3];
    // With the default of 7 the median is the fourth fastest run, a time really measured and not a
    // mean.
    const int runs = argc > 4 ? std::atoi(argv[4]) : 7;

    velquist::CCurlHttpClient::Settings settings;
    settings.proxy = "";
    velquist::CCurlHttpClient client(settings);
    velquist::CLinuxFileOutput output;

    std::vector<double> velquistTimes;
    std::vector<double> curlTimes;
    // Decimal megabytes: 50000000 bytes count as 50.
    const double megabytes = expected / 1e6;
    // Each pass times both programs one after the other, so a slow change in the machine's load
    // touches both series.
    for (int i = 0; i < runs; ++i) {
        const double v = RunVelquist(client, output, host, expected, folder + "/VelquistDownload");
        const double c = RunCurl(host, folder + "/curl-download");
        // One failure ends the benchmark without a median. The test also keeps a time of zero out
        // of the divisions below.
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
    // The ratio compares throughputs, so the times stand inverted: 0.5 s for DownloadFile and 0.4
    // s for curl give 0.4 / 0.5 = 0.80.
    std::printf("median of %d: DownloadFile %.0f MB/s, curl %.0f MB/s, ratio %.2f x curl (target 0.80)\n", runs,
                megabytes / v, megabytes / c, c / v);
    return 0;
}
