// The cost of one activity-log line, and of its two halves: reading the log
// folder from the store, and appending the line to the day's file. Runs in a
// prefix of its own, made fresh in the folder given.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/activity_log.h"
#include "platform/prefix-posix.h"
#include "support/log_writer.h"
#include "support/registry_store.h"

namespace {

template <typename Work>
double MicrosecondsEach(int count, Work work) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) work();
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / count;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: log_line PREFIX_FOLDER LINES\n", stderr);
        return 2;
    }
    int count = std::atoi(argv[2]);
    platform::StartUpInPrefix(argv[1]);
    support::IniciaModosReg();
    app::ActivityLog log;
    const std::u16string line = u"xsi:schemalocation Aplicado a C:\\FacturasElectronicas\\201803\\"
                                u"ABCDEF01-2345-6789-ABCD-EF0123456789.xml";
    log.log1(line);  // the first line writes the default folder and makes it
    const std::u16string prefix = support::LeeDirBitacora() + u"\\ZeriDiradu";
    double whole = MicrosecondsEach(count, [&] { log.log1(line); });
    double store = MicrosecondsEach(count, [] { support::LeeDirBitacora(); });
    double append = MicrosecondsEach(count, [&] { support::EscribeLog(prefix, line); });
    std::printf("log1_us %.2f\nstore_read_us %.2f\nappend_us %.2f\n", whole, store, append);
    return 0;
}
