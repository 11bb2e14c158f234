// What the program does when the world changes under it.
#include "tests/faults_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <random>
#include <thread>

#include "app/activity_log.h"
#include "app/correccion_tfd.h"
#include "app/explicacion.h"
#include "platform/error.h"
#include "platform/number_text.h"
#include "platform/registry.h"
#include "platform/unicode.h"
#include "support/registry_store.h"
#include "tests/other_writer.h"
#include "tests/stamp_texts.h"

namespace fs = std::filesystem;

const std::u16string FaultsTest::kDefaultLogFolder = u"C:\\inetpub\\wwwroot\\rudodoro\\bitacora";

namespace {

const std::string kRepairLine = "xsi:schemalocation Aplicado a ";
const std::string kSummaryLine = "Se verificaron o corrigieron ";

// Each invoice carries its own name, so one that took another's text shows.
std::string OldText(const std::string& name) { return Invoice(kOpening + kUuid) + "<!-- " + name + " -->\r\n"; }
std::string RepairedText(const std::string& name) {
    return Invoice(kOpening + " " + kAttribute + " " + kUuid) + "<!-- " + name + " -->\r\n";
}

// The lines of a text, each without its line break; an unfinished last line
// is kept as it is.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        if (line.ends_with('\r')) line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> Sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A batch of the window's correction command, run in this process.
struct BatchRun {
    std::vector<std::string> shown;  // every line as it was shown
    std::u16string error;            // what ended it; empty when it ran to its end
    std::u16string checking;         // the invoice that error met
};

// The lines a batch shows, then the one the day's log alone has: what ended
// the batch, and the invoice it met.
std::vector<std::string> Logged(const BatchRun& run) {
    std::vector<std::string> lines = run.shown;
    if (!run.error.empty()) lines.push_back(Utf8(run.error + (run.checking.empty() ? u"" : u" en " + run.checking)));
    return lines;
}

// onLine hears of each line and how many have been shown, before it goes to the file.
BatchRun RunBatch(const std::u16string& folder,
                  const std::function<void(const std::string& line, std::size_t shown)>& onLine) {
    BatchRun run;
    app::ActivityLog log;
    log.SetObserver([&](const std::u16string& line, bool) {
        run.shown.push_back(Utf8(line));
        onLine(run.shown.back(), run.shown.size());
    });
    app::CorreccionTfd correccion(log);
    app::Lote lote(log, false);
    try {
        app::CorrigeCarpeta(correccion, lote, folder);
    } catch (const platform::Error& error) {
        run.error = error.message();
        run.checking = lote.Factura();
    }
    return run;
}

bool Shows(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

std::vector<std::u16string> FaultsTest::MakeInvoices(const std::u16string& folder, int n) {
    std::vector<std::u16string> invoices;
    for (int i = 0; i < n; ++i) {
        std::u16string number = platform::DecimalText(i);
        std::u16string path = folder + u"\\a" + std::u16string(4 - number.size(), u'0') + number + u".xml";
        WriteFile(Host(path), OldText(Host(path).stem().string()));
        EXPECT_TRUE(SetTimes(Host(path), Written(), Written()));
        invoices.push_back(path);
    }
    return invoices;
}

FaultsTest::State FaultsTest::StateOf(const std::u16string& invoice) {
    const fs::path path = Host(invoice);
    const std::string text = ReadFile(path);
    if (WriteTimeOf(path) != Written()) return State::kHarmed;
    if (text == OldText(path.stem().string())) return State::kOld;
    if (text == RepairedText(path.stem().string())) return State::kRepaired;
    return State::kHarmed;
}

std::vector<std::string> FaultsTest::Temporaries(const std::u16string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Host(folder))) {
        if (entry.path().filename().string().starts_with(".dz-")) names.push_back(entry.path().filename().string());
    }
    return names;
}

std::vector<std::string> FaultsTest::LogLines(const std::u16string& folder) {
    std::vector<fs::path> days;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(Host(folder), missing)) {
        if (entry.path().filename().string().starts_with("ZeriDiradu")) days.push_back(entry.path());
    }
    std::sort(days.begin(), days.end());
    std::vector<std::string> lines;
    for (const fs::path& day : days) {
        for (std::string& line : Lines(ReadFile(day))) lines.push_back(std::move(line));
    }
    return lines;
}

// The listing is taken whole before the first check, and files are read
// ahead of their turn, so a file can change between the two; the batch ends
// at it as it would at any unreadable invoice, once the repair before it is
// in place, and no invoice is harmed or claimed.
TEST_F(FaultsTest, AFileChangedBetweenTheListingAndItsCheckEndsTheBatchAndHarmsNoInvoice) {
    struct Case {
        const char* what;
        // Makes the change; the message of the error the batch then ends with.
        std::function<std::u16string(const std::u16string& invoice, std::shared_ptr<void>& holder)> change;
        bool stillAnInvoice;
    };
    const Case cases[] = {
        {"removed",
         [&](const std::u16string& invoice, std::shared_ptr<void>&) {
             fs::remove(Host(invoice));
             return platform::FileOpenError(invoice, platform::kErrorFileNotFound).message();
         },
         false},
        {"replaced by a folder",
         [&](const std::u16string& invoice, std::shared_ptr<void>&) {
             fs::remove(Host(invoice));
             fs::create_directory(Host(invoice));
             return platform::FileOpenError(invoice, platform::kErrorDirectory).message();
         },
         false},
        {"made unreadable",
         [&](const std::u16string& invoice, std::shared_ptr<void>& holder) {
             ReadTakenAway taken = TakeReadAway(Host(invoice));
             holder = taken.holder;
             return platform::FileOpenError(invoice, taken.code).message();
         },
         true},
    };
    int folder = 0;
    // Read at their turns, or read ahead (as where reads at their turns come
    // slowly).
    const PacedClock quick{std::chrono::milliseconds(0)}, slow{std::chrono::milliseconds(100)};
    for (const PacedClock* pace : {&quick, &slow}) {
        platform::SetClock(pace);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (pace == &slow ? ", read ahead" : ""));
            fs::remove_all(Host(kDefaultLogFolder));
            const std::u16string mes = C(u"mes" + platform::DecimalText(folder++));
            MakeInvoices(mes, 4);
            // In the order the batch meets them: the first has no stamp, so its
            // line comes at once, while the others are still to be checked (and
            // may have been read ahead); the second is repaired, but not yet in
            // place, when the third, changed at that line, ends the batch; the
            // fourth comes after.
            std::vector<std::u16string> met;
            for (const platform::FolderEntry& entry : platform::FindFiles(mes + u"\\*.xml")) {
                met.push_back(mes + u"\\" + entry.name);
            }
            ASSERT_EQ(met.size(), 4u);
            WriteFile(Host(met[0]), "<cfdi:Comprobante/>\r\n");
            const std::u16string victim = met[2];
            std::u16string expectedError;
            std::shared_ptr<void> holder;
            BatchRun run;
            bool ran = AsOrdinaryUser([&] {
                run = RunBatch(mes, [&](const std::string&, std::size_t shown) {
                    if (shown == 1) expectedError = c.change(victim, holder);
                });
            });
            if (!ran) SKIP_WHERE_IT_CANNOT_RUN("no thread that permission bits bind");
            holder.reset();
            EXPECT_EQ(Utf8(run.error), Utf8(u"Error ProcesaArchs: " + expectedError));
            EXPECT_EQ(run.checking, victim);
            EXPECT_EQ(run.shown, (std::vector<std::string>{Utf8(u"No tiene TFD " + met[0]), kRepairLine + Utf8(met[1])}));
            EXPECT_EQ(StateOf(met[1]), State::kRepaired);
            if (c.stillAnInvoice) {
                EXPECT_EQ(StateOf(victim), State::kOld);
            }
            EXPECT_EQ(StateOf(met[3]), State::kOld);
            EXPECT_EQ(LogLines(kDefaultLogFolder), Logged(run));
            EXPECT_EQ(Temporaries(mes), std::vector<std::string>{});
        }
    }
}

void FaultsTest::ExpectABatchAcrossASettingChange(const SettingChange& c) {
    SCOPED_TRACE(c.what);
    const std::u16string before = C(u"antes"), mes = C(u"mes");
    for (const std::u16string& folder : {before, c.folderAfter, mes, kDefaultLogFolder}) {
        if (!folder.empty()) fs::remove_all(Host(folder));
    }
    ForgetSettings();
    support::IniciaModosReg();
    support::EscribeRegStr(u"tulvo", u"DirBitacora", before);
    const std::vector<std::u16string> invoices = MakeInvoices(mes, 4);

    BatchRun run = RunBatch(mes, [&](const std::string&, std::size_t shown) {
        if (shown == 2) c.change();
    });
    ASSERT_GE(run.shown.size(), 2u);
    EXPECT_EQ(LogLines(before), std::vector<std::string>{run.shown[0]});
    if (c.error.empty()) {
        EXPECT_EQ(Utf8(run.error), "");
        ASSERT_EQ(run.shown.size(), 5u);
        EXPECT_EQ(run.shown.back(), Utf8(u"Se verificaron o corrigieron 4 de 4 archivos de la carpeta " + mes));
        EXPECT_EQ(LogLines(c.folderAfter), std::vector<std::string>(run.shown.begin() + 1, run.shown.end()));
    } else {
        EXPECT_EQ(Utf8(run.error), Utf8(u"Error ProcesaArchs: " + c.error));
        EXPECT_EQ(run.shown.size(), 2u);
    }
    for (const std::u16string& invoice : invoices) {
        EXPECT_EQ(StateOf(invoice), Shows(run.shown, kRepairLine + Utf8(invoice)) ? State::kRepaired : State::kOld)
            << Utf8(invoice);
    }
    c.after();
}

// Another copy of the program, or a person with the registry editor, may
// change the setting at any time; every line reads it anew.
TEST_F(FaultsTest, ALogFolderSettingChangedUnderABatchIsReadAtTheNextLine) {
    auto setting = [](const platform::RegValue& value) {
        return [value] {
            for (std::uint32_t view : {platform::kKeyWow64_32Key, platform::kKeyWow64_64Key}) {
                auto key = platform::OpenLocalMachineKey(u"Software\\Velmor\\tulvo", platform::kKeyWrite | view, false);
                ASSERT_TRUE(key);
                ASSERT_TRUE(key->SetValue(u"DirBitacora", value));
            }
        };
    };
    const std::u16string after = C(u"despues");
    for (const SettingChange& c : {
             SettingChange{"changed", setting(platform::RegString(after)), after, u""},
             SettingChange{"emptied", setting(platform::RegString(u"")), kDefaultLogFolder, u"",
                           [] { EXPECT_EQ(support::LeeRegStr(u"tulvo", u"DirBitacora"), kDefaultLogFolder + u"\\"); }},
             SettingChange{"given another type", setting({platform::kRegDword, {1, 0, 0, 0}}), u"",
                           u"Invalid data type for 'DirBitacora'"},
         }) {
        ExpectABatchAcrossASettingChange(c);
    }
}

// A log file that can be neither appended to nor made is an error that ends
// the batch; the invoice whose line it was is repaired by then.
TEST_F(FaultsTest, ALogFolderTurnedIntoAFileEndsTheBatchAndHarmsNoInvoice) {
    support::IniciaModosReg();
    const std::u16string logs = C(u"bitacora"), mes = C(u"mes");
    support::EscribeRegStr(u"tulvo", u"DirBitacora", logs);
    const std::vector<std::u16string> invoices = MakeInvoices(mes, 4);
    const std::string otherProgram = "de otro programa\r\n";

    BatchRun run = RunBatch(mes, [&](const std::string&, std::size_t shown) {
        if (shown != 2) return;
        fs::remove_all(Host(logs));
        WriteFile(Host(logs), otherProgram);
    });
    ASSERT_EQ(run.shown.size(), 2u);
    EXPECT_EQ(Utf8(run.error), Utf8(u"Error ProcesaArchs: " + platform::IoErrorText(platform::kErrorPathNotFound)));
    EXPECT_EQ(kRepairLine + Utf8(run.checking), run.shown[1]);
    for (const std::u16string& invoice : invoices) {
        EXPECT_EQ(StateOf(invoice), Shows(run.shown, kRepairLine + Utf8(invoice)) ? State::kRepaired : State::kOld)
            << Utf8(invoice);
    }
    EXPECT_EQ(ReadFile(Host(logs)), otherProgram);
    EXPECT_FALSE(Exists(Host(u"C:\\fatalerr.txt")));
    EXPECT_EQ(Temporaries(mes), std::vector<std::string>{});
}

// Another program that ignores locks writes into an invoice in place, as many
// bytes, and puts its time back, while the invoice's repair waits in its
// chunk: its edit stays, and the batch ends at that invoice. Where the
// invoice is held against such writes (Windows), the edit cannot be made and
// every repair goes in.
TEST_F(FaultsTest, AnEditMadeInPlaceWithTheTimePutBackIsNotWrittenOver) {
    const std::u16string mes = C(u"mes");
    MakeInvoices(mes, 4);
    std::vector<std::u16string> met;
    for (const platform::FolderEntry& entry : platform::FindFiles(mes + u"\\*.xml")) {
        met.push_back(mes + u"\\" + entry.name);
    }
    ASSERT_EQ(met.size(), 4u);
    const std::string edit = "<?xml version=\"1.0\" encoding=\"utf-8\"?> <!-- editado -->";
    bool edited = false;
    // The four wait in one chunk; at the first one's line the second is next.
    BatchRun run = RunBatch(mes, [&](const std::string&, std::size_t shown) {
        if (shown == 1) edited = WriteInPlaceKeepingTime(Host(met[1]), edit);
    });
    if (!edited) {
        EXPECT_EQ(run.error, u"");
        for (const std::u16string& invoice : met) EXPECT_EQ(StateOf(invoice), State::kRepaired) << Utf8(invoice);
        return;
    }
    EXPECT_EQ(Utf8(run.error),
              Utf8(u"Error ProcesaArchs: " + platform::FileCreateError(met[1], platform::kErrorSharingViolation).message()));
    EXPECT_EQ(run.checking, met[1]);
    EXPECT_EQ(run.shown, std::vector<std::string>{kRepairLine + Utf8(met[0])});
    EXPECT_EQ(StateOf(met[0]), State::kRepaired);
    EXPECT_TRUE(ReadFile(Host(met[1])).starts_with(edit));
    EXPECT_EQ(StateOf(met[2]), State::kOld);
    EXPECT_EQ(StateOf(met[3]), State::kOld);
    EXPECT_EQ(Temporaries(mes), std::vector<std::string>{});
}

// A disk holding both the invoices and the day's log, with room for one
// repair and none for its line: each invoice keeps a second name, so a
// repair frees nothing. No repaired invoice may go without its line in some
// file: the emergency file takes it, or the batch ends at that invoice.
TEST_F(FaultsTest, ADiskFullForTheLogLeavesNoRepairWithoutItsLine) {
    std::optional<std::u16string> disk = SmallDisk();
    if (!disk) SKIP_WHERE_IT_CANNOT_RUN("no small disk here");
    support::IniciaModosReg();
    const std::u16string logs = *disk + u"\\bitacora", mes = *disk + u"\\mes", fatal = u"C:\\fatalerr.txt";
    support::EscribeRegStr(u"tulvo", u"DirBitacora", logs);
    enum class Emergency { kElsewhere, kReadOnly, kOnTheSameDisk };
    for (Emergency emergency : {Emergency::kElsewhere, Emergency::kReadOnly, Emergency::kOnTheSameDisk}) {
        SCOPED_TRACE(static_cast<int>(emergency));
        fs::remove_all(Host(*disk));
        fs::create_directories(Host(logs));
        const std::vector<std::u16string> invoices = MakeInvoices(mes, 2);
        for (const std::u16string& invoice : invoices) fs::create_hard_link(Host(invoice), Host(invoice + u".copia"));
        if (emergency == Emergency::kReadOnly) {
            WriteFile(Host(fatal), "");
            ASSERT_TRUE(SetDosAttributes(Host(fatal), true, false, false));
        }
        if (emergency == Emergency::kOnTheSameDisk) {
            std::error_code failed;
            fs::create_symlink(Host(*disk + u"\\fatalerr.txt"), Host(fatal), failed);
            if (failed) {
                std::cout << "no link can make C:\\fatalerr.txt one on the small disk here\n";
                continue;
            }
        }
        // Room for one repaired invoice, a page, and not a byte more.
        const std::uintmax_t page = 4096;
        const std::uintmax_t room = fs::space(Host(*disk)).available;
        ASSERT_GT(room, 2 * page);
        WriteFile(Host(*disk + u"\\relleno"), std::string(room - page, 'x'));
        ASSERT_EQ(fs::space(Host(*disk)).available, page);

        BatchRun run = RunBatch(mes, [](const std::string&, std::size_t) {});
        ASSERT_EQ(run.shown.size(), 1u);
        const std::u16string& repaired = run.shown[0] == kRepairLine + Utf8(invoices[0]) ? invoices[0] : invoices[1];
        EXPECT_EQ(run.shown[0], kRepairLine + Utf8(repaired));
        const std::vector<std::string> kept = Lines(ReadFile(Host(fatal)));
        switch (emergency) {
            case Emergency::kElsewhere:
                // The next repair finds no room and ends the batch, its invoice as it was.
                EXPECT_EQ(Utf8(run.error), "Error ProcesaArchs: Stream write error");
                EXPECT_NE(run.checking, repaired);
                EXPECT_EQ(kept, Logged(run));
                break;
            case Emergency::kReadOnly:
                EXPECT_EQ(Utf8(run.error),
                          "Error ProcesaArchs: " + Utf8(platform::IoErrorText(platform::kErrorAccessDenied)));
                EXPECT_EQ(run.checking, repaired);
                EXPECT_EQ(kept, std::vector<std::string>{});
                ASSERT_TRUE(SetDosAttributes(Host(fatal), false, false, false));
                break;
            case Emergency::kOnTheSameDisk:
                EXPECT_EQ(Utf8(run.error), "Error ProcesaArchs: La linea no quedo en la bitacora ni en "
                                           "c:\\fatalerr.txt: " + run.shown[0]);
                EXPECT_EQ(run.checking, repaired);
                EXPECT_EQ(kept, std::vector<std::string>{});
                break;
        }
        for (const std::u16string& invoice : invoices) {
            EXPECT_EQ(StateOf(invoice), invoice == repaired ? State::kRepaired : State::kOld) << Utf8(invoice);
        }
        EXPECT_EQ(Temporaries(mes), std::vector<std::string>{});
        fs::remove(Host(fatal));
    }
}

std::vector<FaultsTest::Finished> FaultsTest::RunTogether(const std::vector<std::u16string>& folders,
                                                          const std::vector<std::u16string>& options) {
    std::vector<std::unique_ptr<Companion>> running;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        std::vector<std::u16string> args = CompanionWorld();
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(folders[i]);
        const std::string name = std::to_string(i);
        running.push_back(std::make_unique<Companion>(args, Root() / ("out" + name), Root() / ("err" + name)));
    }
    std::vector<Finished> finished;
    for (std::size_t i = 0; i < running.size(); ++i) {
        const std::string name = std::to_string(i);
        const int status = running[i]->Wait();
        finished.push_back({status, ReadFile(Root() / ("out" + name)), ReadFile(Root() / ("err" + name))});
    }
    return finished;
}

// A scheduled run that goes on past refused invoices: every other invoice is
// repaired, each refused one has its line in standard output and the log,
// and the status says some were left.
TEST_F(FaultsTest, GoingOnPastAHundredRefusedInvoicesOfAThousandRepairsTheRest) {
    const std::u16string mes = FastFolder() + u"\\mes";
    const std::vector<std::u16string> invoices = MakeInvoices(mes, 1000);
    for (std::size_t i = 7; i < invoices.size(); i += 10) {
        ASSERT_TRUE(SetDosAttributes(Host(invoices[i]), true, false, false));
    }
    const Finished run = RunTogether({mes}, {u"--seguir"}).front();
    EXPECT_EQ(run.status, 5) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = Lines(run.out);
    std::size_t left = 0;
    for (std::size_t i = 0; i < invoices.size(); ++i) {
        const bool refused = i % 10 == 7;
        const std::string line = refused ? Utf8(u"Se omite por error " + invoices[i] + u": " +
                                                platform::FileCreateError(invoices[i], platform::kErrorAccessDenied).message())
                                         : kRepairLine + Utf8(invoices[i]);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
        left += refused;
        ASSERT_TRUE(SetDosAttributes(Host(invoices[i]), false, false, false));
        EXPECT_EQ(StateOf(invoices[i]), refused ? State::kOld : State::kRepaired) << Utf8(invoices[i]);
    }
    EXPECT_EQ(left, 100u);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), Utf8(u"Se verificaron o corrigieron 900 de 1000 archivos de la carpeta " + mes));
    EXPECT_EQ(lines.size(), 1001u);
    EXPECT_EQ(LogLines(kDefaultLogFolder), lines);
    EXPECT_EQ(Temporaries(mes), std::vector<std::string>{});
}

// Two folders, one day's file: each companion waits while the other holds it
// for a line. The lock is held for microseconds, so a fault shows in some
// runs only: a few rounds.
TEST_F(FaultsTest, TwoCompanionsSharingOneLogLoseNoLine) {
    constexpr int kRounds = 5, kEach = 500;
    // Where nothing waits for the disk, the two log their lines closest together.
    const std::u16string where = FastFolder();
    const std::vector<std::u16string> folders{where + u"\\uno", where + u"\\dos"};
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(Host(kDefaultLogFolder));
        std::vector<std::u16string> invoices;
        for (const std::u16string& folder : folders) {
            for (std::u16string& invoice : MakeInvoices(folder, kEach)) invoices.push_back(std::move(invoice));
        }
        std::vector<std::string> printed;
        for (const Finished& run : RunTogether(folders)) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            for (std::string& line : Lines(run.out)) printed.push_back(std::move(line));
        }
        ASSERT_EQ(printed.size(), 2u * (kEach + 1));
        ASSERT_EQ(Sorted(LogLines(kDefaultLogFolder)), Sorted(printed));
        for (const std::u16string& invoice : invoices) {
            ASSERT_EQ(StateOf(invoice), State::kRepaired) << Utf8(invoice);
            ASSERT_EQ(std::count(printed.begin(), printed.end(), kRepairLine + Utf8(invoice)), 1) << Utf8(invoice);
        }
        ASSERT_FALSE(Exists(Host(u"C:\\fatalerr.txt")));
    }
}

// Two companions on one folder: an invoice the other is rewriting is refused
// as any held invoice is, and ends that batch; a later batch finishes the
// folder. Each invoice is repaired once, by one of them, and keeps its time.
TEST_F(FaultsTest, TwoCompanionsOnOneFolderHarmNoInvoice) {
    constexpr int kInvoices = 1000;
    const std::u16string mes = FastFolder() + u"\\mes";
    const std::vector<std::u16string> invoices = MakeInvoices(mes, kInvoices);
    std::vector<std::string> printed;
    for (const Finished& run : RunTogether({mes, mes})) {
        const std::vector<std::string> err = Lines(run.err);
        if (run.status == 1) {
            // The invoice named is one the other companion held, met as it
            // read or as it rewrote.
            ASSERT_EQ(err.size(), 3u) << run.err;
            ASSERT_TRUE(err[1].starts_with("  en ")) << run.err;
            EXPECT_EQ(err[2], Utf8(app::Explicacion(platform::ErrorClass::kOther, platform::kErrorSharingViolation)));
            const std::u16string held = *platform::DecodeUtf8(err[1].substr(5));
            const std::u16string prefix = u"Error ProcesaArchs: ";
            EXPECT_TRUE(Utf8(prefix + platform::FileOpenError(held, platform::kErrorSharingViolation).message()) ==
                            err[0] ||
                        Utf8(prefix + platform::FileCreateError(held, platform::kErrorSharingViolation).message()) ==
                            err[0])
                << run.err;
            // The day's log has what ended the batch.
            printed.push_back(err[0] + " en " + err[1].substr(5));
        } else {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
        }
        for (std::string& line : Lines(run.out)) printed.push_back(std::move(line));
    }
    for (const std::u16string& invoice : invoices) EXPECT_NE(StateOf(invoice), State::kHarmed) << Utf8(invoice);

    const Finished later = RunTogether({mes}).front();
    EXPECT_EQ(later.status, 0) << later.err;
    for (std::string& line : Lines(later.out)) printed.push_back(std::move(line));
    EXPECT_EQ(Sorted(LogLines(kDefaultLogFolder)), Sorted(printed));
    for (const std::u16string& invoice : invoices) {
        EXPECT_EQ(StateOf(invoice), State::kRepaired) << Utf8(invoice);
        EXPECT_EQ(std::count(printed.begin(), printed.end(), kRepairLine + Utf8(invoice)), 1) << Utf8(invoice);
    }
    EXPECT_EQ(Temporaries(mes), std::vector<std::string>{});
}

namespace {

// From --gtest_random_seed when given, so that a failing run can be repeated.
unsigned KillSeed() {
    const int given = GTEST_FLAG_GET(random_seed);
    return given > 0 ? static_cast<unsigned>(given) : std::random_device()() % 99999 + 1;
}

}  // namespace

// Killed anywhere, a run leaves each invoice whole, old or new, with its time;
// every line it logged is whole; a later batch finishes the folder and leaves
// no temporary file behind.
TEST_F(FaultsTest, AKilledRepairLeavesEveryInvoiceOldOrNewWithItsTime) {
    using namespace std::chrono;
    constexpr int kInvoices = 1000;
    const unsigned seed = KillSeed();
    std::cout << "[   SEED   ] " << seed << " (again with --gtest_random_seed=" << seed << ")" << std::endl;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::u16string mes = FastFolder() + u"\\mes";
    const std::vector<std::u16string> invoices = MakeInvoices(mes, kInvoices);
    std::vector<std::u16string> args = CompanionWorld();
    args.push_back(mes);

    // Each run starts while a scanner looks at its first file a moment, so
    // that on Windows it reads ahead from there on. The look ends after
    // lasting so long, or at the wait's end, whichever comes first.
    const microseconds scannerLook = milliseconds(300);
    auto waitLooked = [&](microseconds wait, std::shared_ptr<void> look) {
        if (look) {
            const microseconds looked = std::min(wait, scannerLook);
            std::this_thread::sleep_for(looked);
            look.reset();
            wait -= looked;
        }
        std::this_thread::sleep_for(wait);
    };

    // A whole run says how long a run takes, start included: the kills land in that span.
    const auto start = steady_clock::now();
    {
        std::shared_ptr<void> look = HoldTheFirstFile(mes);
        Companion whole(args, Root() / "out", Root() / "err");
        if (look) waitLooked(scannerLook, std::move(look));
        ASSERT_EQ(whole.Wait(), 0) << ReadFile(Root() / "err");
    }
    const long long span = duration_cast<microseconds>(steady_clock::now() - start).count();
    std::uniform_int_distribution<long long> delay(0, span);
    int midway = 0;    // kills that left some invoices repaired and some not
    int leftOver = 0;  // kills that left a temporary file
    for (int kill = 0; kill < kKillsToTry; ++kill) {
        MakeInvoices(mes, kInvoices);  // the old texts again; what a kill left beside them stays
        std::shared_ptr<void> look = HoldTheFirstFile(mes);
        Companion companion(args, Root() / "out", Root() / "err");
        waitLooked(microseconds(delay(random)), std::move(look));
        companion.Kill();
        companion.Wait();
        int repaired = 0;
        for (const std::u16string& invoice : invoices) {
            const State state = StateOf(invoice);
            ASSERT_NE(state, State::kHarmed) << "kill " << kill << ": " << Utf8(invoice)
                                             << (Exists(Host(invoice)) ? "" : ", gone") << "; beside it: "
                                             << ::testing::PrintToString(Temporaries(mes));
            repaired += state == State::kRepaired;
        }
        midway += repaired > 0 && repaired < kInvoices;
        leftOver += !Temporaries(mes).empty();
    }
    std::cout << "[  KILLS   ] " << midway << " of " << kKillsToTry << " in the middle of a " << span / 1000
              << " ms batch, " << leftOver << " left a temporary file" << std::endl;
    EXPECT_GT(midway, 0);

    std::vector<std::string> known;
    for (const std::u16string& invoice : invoices) known.push_back(kRepairLine + Utf8(invoice));
    known.push_back(Utf8(u"Se verificaron o corrigieron 1000 de 1000 archivos de la carpeta " + mes));
    std::sort(known.begin(), known.end());
    for (const std::string& line : LogLines(kDefaultLogFolder)) {
        ASSERT_TRUE(std::binary_search(known.begin(), known.end(), line)) << "a torn line: " << line;
    }

    Companion later(args, Root() / "out", Root() / "err");
    EXPECT_EQ(later.Wait(), 0) << ReadFile(Root() / "err");
    for (const std::u16string& invoice : invoices) EXPECT_EQ(StateOf(invoice), State::kRepaired) << Utf8(invoice);
    EXPECT_EQ(Temporaries(mes), std::vector<std::string>{});
}
