/*
 * Runs corrige-cfdi over small folders of invoices and checks its status, its two outputs, its log
 * and what became of the files. A test writes its invoices, sets times or attributes, starts the
 * program and compares whole lines; where the folder decides the order, the lines are sorted with
 * the closing count kept last. The statuses seen are 0 for a finished batch, 1 for an error that
 * ends it, 2 for wrong usage, 3 for an unreadable folder, 4 for output cut short and 5 for
 * invoices left behind. The log grows from run to run within a test, so some tests remove it or
 * skip its earlier lines.
 */
#include "tests/corrige_cfdi_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <regex>

#include "app/explicacion.h"
#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/number_text.h"
#include "platform/registry.h"
#include "platform/windows1252.h"
#include "support/registry_store.h"
#include "tests/stamp_texts.h"

namespace fs = std::filesystem;

namespace {

// The line that says what to do, for an error of that class and code.
std::string Said(platform::ErrorClass errorClass, unsigned code) {
    // The sentence is taken from the application's own function, so the tests pin down which class
    // and code an error has, not how the advice is worded.
    return Utf8(app::Explicacion(errorClass, code));
}

}  // namespace

TEST_F(CorrigeCfdiTest, AMixedFolderItsLinesAndItsLogFile) {
    WriteFile(Host(C(u"f\\a.xml")), ShortInvoice(kOpening));
    WriteFile(Host(C(u"f\\b.XML")), ShortInvoice(kOpening + " " + kAttribute));
    WriteFile(Host(C(u"f\\\u65E5.xml")), ShortInvoice("<otro"));  // outside the ANSI code page
    // Neither the hidden invoice nor the one in the subfolder may be counted by the plain run,
    // which leaves three files: a, b and the one with the foreign name.
    WriteFile(Host(C(u"f\\oculta.xml")), ShortInvoice(kOpening));
    ASSERT_TRUE(SetDosAttributes(Host(C(u"f\\oculta.xml")), false, true, false));
    WriteFile(Host(C(u"f\\sub\\e.xml")), ShortInvoice(kOpening));

    Outcome run = Start({C(u"f")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::vector<std::string> lines = SplitLines(run.out);
    ASSERT_EQ(lines.size(), 3u);
    std::sort(lines.begin(), lines.end() - 1);  // the walker's order is the folder's
    // a.xml is repaired, b.XML already has the attribute and is counted without a line, and the
    // third has no stamp: 2 of 3.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         Utf8(u"No tiene TFD " + C(u"f\\\u65E5.xml")),
                         Utf8(u"xsi:schemalocation Aplicado a " + C(u"f\\a.xml")),
                         Utf8(u"Se verificaron o corrigieron 2 de 3 archivos de la carpeta " + C(u"f")),
                     }));
    // The attribute goes in right after the opening with a blank on each side. The other two files
    // must come out byte for byte as they went in.
    EXPECT_EQ(ReadFile(Host(C(u"f\\a.xml"))), ShortInvoice(kOpening + " " + kAttribute + " "));
    EXPECT_EQ(ReadFile(Host(C(u"f\\sub\\e.xml"))), ShortInvoice(kOpening));
    EXPECT_EQ(ReadFile(Host(C(u"f\\oculta.xml"))), ShortInvoice(kOpening));

    // The log file has the same lines in the ANSI code page.
    std::string log = LogFile();
    // The character that the code page lacks turns into a question mark in the log, while standard
    // output, being UTF-8, shows it as it is.
    EXPECT_NE(log.find(platform::Encode1252(u"No tiene TFD " + C(u"f\\?.xml")) + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(platform::Encode1252(u"Se verificaron o corrigieron 2 de 3 archivos de la carpeta " + C(u"f")) +
                       "\r\n"),
              std::string::npos)
        << log;

    // a.xml was repaired by the first run, so now it only counts. The subfolder's e.xml comes
    // first because subfolders are walked before the folder's own files, and it raises the count
    // to 3 of 4.
    run = Start({u"--recursivo", C(u"f")});
    EXPECT_EQ(run.status, 0);
    lines = SplitLines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), Utf8(u"xsi:schemalocation Aplicado a " + C(u"f\\sub\\e.xml")));
    EXPECT_EQ(lines.back(), Utf8(u"Se verificaron o corrigieron 3 de 4 archivos de la carpeta " + C(u"f")));
}

TEST_F(CorrigeCfdiTest, ADiskThatFillsEndsTheBatchAndLeavesTheInvoiceWhole) {
    std::optional<std::u16string> disk = SmallDisk();
    // Without a small disk to fill, the test is skipped and not failed.
    if (!disk) SKIP_WHERE_IT_CANNOT_RUN("no small disk here");
    const std::string invoice = ShortInvoice(kOpening + std::string(30000, ' '));
    WriteFile(Host(*disk + u"\\mes\\a.xml"), invoice);
    // Less room left than the repaired invoice takes.
    const std::uintmax_t room = fs::space(Host(*disk)).available;
    // The size is unsigned: with less room than this the subtraction for the filler would wrap
    // around to a huge length.
    ASSERT_GT(room, 16384u);
    WriteFile(Host(*disk + u"\\relleno"), std::string(room - 16384, 'x'));
    // The filler leaves about 16 KB, and the invoice alone has more than 30,000 bytes. The free
    // space is measured again because a file system gives out space in its own units, not to the
    // byte.
    ASSERT_LT(fs::space(Host(*disk)).available, invoice.size());

    Outcome run = Start({*disk + u"\\mes"});
    EXPECT_EQ(run.status, 1);
    // The only invoice fails, so it has no line, and a batch that ends in an error gives no
    // closing count either.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(SplitLines(run.err),
              (std::vector<std::string>{"Error ProcesaArchs: Stream write error",
                                        Utf8(u"  en " + *disk + u"\\mes\\a.xml"),
                                        Said(platform::ErrorClass::kStreamWrite, platform::kErrorDiskFull)}));
    EXPECT_EQ(ReadFile(Host(*disk + u"\\mes\\a.xml")), invoice);
    // One entry means that the half-written new content was removed and only the invoice remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(Host(*disk + u"\\mes")), fs::directory_iterator()), 1);
}

// Repairs wait for each other in chunks, each with its new content beside
// the old one; a disk with room for only one of them at a time still takes
// every one, as it did one by one.
TEST_F(CorrigeCfdiTest, ANearlyFullDiskStillTakesEveryRepairThatFitsAlone) {
    std::optional<std::u16string> disk = SmallDisk();
    if (!disk) SKIP_WHERE_IT_CANNOT_RUN("no small disk here");
    const std::string invoice = ShortInvoice(kOpening + std::string(30000, ' '));
    std::vector<std::u16string> invoices;
    for (int i = 0; i < 5; ++i) {
        invoices.push_back(*disk + u"\\mes\\" + platform::DecimalText(i) + u".xml");
        WriteFile(Host(invoices.back()), invoice);
    }
    // Room for one repaired invoice and a half.
    const std::uintmax_t room = fs::space(Host(*disk)).available;
    // About 45,000 bytes stay free. One repaired copy takes a little over 30,000 and fits; two
    // would need over 60,000 and do not, so the repairs have to give their room back one after
    // another. The check also keeps the unsigned subtraction below from wrapping.
    ASSERT_GT(room, 45000u);
    WriteFile(Host(*disk + u"\\relleno"), std::string(room - 45000, 'x'));

    Outcome run = Start({*disk + u"\\mes"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = SplitLines(run.out);
    // Five repairs and the count make six lines.
    ASSERT_EQ(lines.size(), 6u) << run.out;
    EXPECT_EQ(lines.back(), Utf8(u"Se verificaron o corrigieron 5 de 5 archivos de la carpeta " + *disk + u"\\mes"));
    for (const std::u16string& path : invoices) {
        // Compared inside EXPECT_TRUE, so a failure prints the path and not two texts of 30,000
        // blanks. The attribute stands between the opening and those blanks.
        EXPECT_TRUE(ReadFile(Host(path)) == ShortInvoice(kOpening + " " + kAttribute + " " + std::string(30000, ' ')))
            << Utf8(path);
    }
    // Just the five invoices again: no new content is left lying beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(Host(*disk + u"\\mes")), fs::directory_iterator()), 5);
}

TEST_F(CorrigeCfdiTest, TheErrorThatEndsTheBatchNamesTheInvoice) {
    // The mark at the start declares UTF-8, and the byte FF can occur nowhere in valid UTF-8, so
    // the text cannot be decoded.
    WriteFile(Host(C(u"mal\\a.xml")), "\xEF\xBB\xBF" + ShortInvoice(kOpening + "\xFF"));
    Outcome run = Start({C(u"mal")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(SplitLines(run.err), (std::vector<std::string>{"Error ProcesaArchs: No mapping for the Unicode character "
                                                             "exists in the target multi-byte code page",
                                                             Utf8(u"  en " + C(u"mal\\a.xml")),
                                                             Said(platform::ErrorClass::kNoMapping,
                                                                  platform::kErrorNoUnicodeTranslation)}));
}

TEST_F(CorrigeCfdiTest, AnInvoiceLastWrittenBefore1980EndsTheRunWithItsError) {
    WriteFile(Host(C(u"viejo\\a.xml")), ShortInvoice(kOpening));
    // DOS dates begin in 1980, so a time in 1979 has no encoding.
    const HostTime written = Utc(1979, 6, 1, 12, 0, 0);
    ASSERT_TRUE(SetTimes(Host(C(u"viejo\\a.xml")), written, written));
    Outcome run = Start({C(u"viejo")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(SplitLines(run.err), (std::vector<std::string>{"Error ProcesaArchs: Invalid argument to date encode",
                                                             Utf8(u"  en " + C(u"viejo\\a.xml")),
                                                             Said(platform::ErrorClass::kDateEncode, 0)}));
    // The invoice is unchanged, so a date that cannot be encoded stops the run before the new
    // content takes the place of the old.
    EXPECT_EQ(ReadFile(Host(C(u"viejo\\a.xml"))), ShortInvoice(kOpening));
}

// The log folder cannot be made where a file stands on its way.
TEST_F(CorrigeCfdiTest, ALogFolderThatCannotBeMadeEndsTheRunWithItsError) {
    WriteFile(Host(C(u"archivo")), "no es carpeta");
    // The configured log folder lies below a plain file, so creating it must fail. The setting has
    // to be stored before the program starts.
    support::EscribeRegStr(u"tulvo", u"DirBitacora", C(u"archivo\\bitacora"));
    WriteFile(Host(C(u"f\\a.xml")), ShortInvoice("<otro"));
    Outcome run = Start({C(u"f")});
    EXPECT_EQ(run.status, 1);
    // The line reaches standard output although its log entry fails, so the output is written
    // without waiting for the log to succeed. No count follows.
    EXPECT_EQ(SplitLines(run.out), std::vector<std::string>{Utf8(u"No tiene TFD " + C(u"f\\a.xml"))});
    // The error names a.xml although the trouble is with the log folder, because it came up while
    // that invoice was being handled.
    EXPECT_EQ(SplitLines(run.err),
              (std::vector<std::string>{"Error ProcesaArchs: I/O error 3", Utf8(u"  en " + C(u"f\\a.xml")),
                                        Said(platform::ErrorClass::kIo, platform::kErrorPathNotFound)}));
}

// Listed, then deleted by another program before its turn: the batch ends
// at it saying that it is gone, not that its date is wrong.
TEST_F(CorrigeCfdiTest, AnInvoiceGoneBeforeItsReadSaysItIsGone) {
    constexpr int kInvoices = 300;  // far more lines than the output's pipe holds
    // The long folder name makes each line over 200 bytes, so 300 of them pass 60,000. The program
    // gets stuck writing them long before it comes to the last invoice.
    const std::u16string folder = C(u"mes" + std::u16string(200, u'x'));
    for (int n = 0; n < kInvoices; ++n) {
        WriteFile(Host(folder + u"\\" + platform::DecimalText(1000 + n) + u".xml"), ShortInvoice("<otro"));
    }
    // The last the batch meets, as its listing gives them.
    std::u16string gone;
    for (const platform::FolderEntry& entry : platform::FindFiles(folder + u"\\*.xml")) {
        gone = folder + u"\\" + entry.name;
    }
    // The deletion runs once the first output is waiting and before any of it is read. By then the
    // folder has been listed, and the last invoice has not had its turn.
    Outcome run = StartHeldByItsOutput({folder}, [&] { fs::remove(Host(gone)); });
    EXPECT_EQ(run.status, 1);
    // The other 299 invoices have their lines; the missing one ends the batch before the count.
    EXPECT_EQ(SplitLines(run.out).size(), std::size_t{kInvoices - 1});
    // The expected message is built from the same error type, with the path of the missing invoice
    // in it, so the test does not repeat its wording.
    EXPECT_EQ(SplitLines(run.err),
              (std::vector<std::string>{
                  Utf8(u"Error ProcesaArchs: " + platform::FileOpenError(gone, platform::kErrorFileNotFound).message()),
                  Utf8(u"  en " + gone), Said(platform::ErrorClass::kFileOpen, platform::kErrorFileNotFound)}));
}

TEST_F(CorrigeCfdiTest, WrongUsageSaysWhatWasWrongThenTheUsage) {
    fs::create_directories(DriveC() / "f");
    struct Case {
        std::vector<std::u16string> args;
        std::u16string wrong;
    };
    // An option is refused even when a folder follows it, and only the first thing wrong is named.
    // After a lone -- everything is an argument, so --help there is one folder too many and not a
    // request for help.
    for (const Case& c : std::vector<Case>{
             {{}, u"falta CARPETA_XML"},
             {{u"--recursivo", u"--simular"}, u"falta CARPETA_XML"},
             {{u"--otra", C(u"f")}, u"opcion desconocida: --otra"},
             {{u"-r", C(u"f")}, u"opcion desconocida: -r"},
             {{C(u"f"), C(u"g")}, u"sobra un argumento: " + C(u"g")},
             {{u"--", C(u"f"), u"--help"}, u"sobra un argumento: --help"},
         }) {
        Outcome run = Start(c.args);
        EXPECT_EQ(run.status, 2) << Utf8(c.wrong);
        EXPECT_EQ(run.out, "");
        std::vector<std::string> lines = SplitLines(run.err);
        // The usage may run over more lines; only the first two are fixed. The assertion also
        // guards the indexing below.
        ASSERT_GE(lines.size(), 2u) << run.err;
        EXPECT_EQ(lines[0], Utf8(c.wrong));
        EXPECT_EQ(lines[1], kUsageLine);
    }
    // No log folder appears, so wrong usage is turned down before anything is logged.
    EXPECT_FALSE(Exists(LogFolder()));
}

TEST_F(CorrigeCfdiTest, HelpAndVersionGoToStandardOutput) {
    // Help wins wherever it stands: two folders alone would be wrong usage, yet with --help after
    // them the status is 0.
    for (const std::vector<std::u16string>& args : std::vector<std::vector<std::u16string>>{
             {u"--help"}, {u"-h"}, {u"--recursivo", u"-h", C(u"f")}, {C(u"f"), C(u"g"), u"--help"}}) {
        Outcome run = Start(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        std::vector<std::string> lines = SplitLines(run.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), kUsageLine);
        EXPECT_NE(run.out.find("--simular"), std::string::npos);
    }
    Outcome run = Start({u"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The pattern takes any three-part version, so a new release does not break the test, and
    // either kind of line end.
    EXPECT_TRUE(std::regex_match(run.out, std::regex("corrige-cfdi [0-9]+\\.[0-9]+\\.[0-9]+\r?\n"))) << run.out;
    EXPECT_FALSE(Exists(LogFolder()));
}

// The walk sees such a folder as an empty one: the window's "0 de 0" stays,
// the companion says why and ends with its own status.
TEST_F(CorrigeCfdiTest, AFolderThatCannotBeListedIsAnError) {
    // This file is there to stand in the way of the folder asked for below it in the last case. It
    // could be repaired, so the closing check shows that it was left alone.
    WriteFile(Host(C(u"a.xml")), ShortInvoice(kOpening));
    struct Case {
        std::u16string folder;
        unsigned code;
    };
    for (const Case& c : std::vector<Case>{
             {C(u"nada"), platform::kErrorPathNotFound},
             {C(u"nada\\mes"), platform::kErrorPathNotFound},
             {u"Q:\\facturas", platform::kErrorPathNotFound},  // a drive that is not there
             {C(u"a.xml\\mes"), platform::kErrorPathNotFound},  // under a file
         }) {
        for (bool recurse : {false, true}) {
            std::vector<std::u16string> args{c.folder};
            if (recurse) args.insert(args.begin(), u"--recursivo");
            Outcome run = Start(args);
            // The status is 3 even though the count is printed as usual. The count goes to
            // standard output and the reason to standard error.
            EXPECT_EQ(run.status, 3) << Utf8(c.folder);
            const std::u16string summary = u"Se verificaron o corrigieron 0 de 0 archivos de la carpeta " + c.folder;
            EXPECT_EQ(SplitLines(run.out), std::vector<std::string>{Utf8(summary)});
            const std::u16string why = platform::SystemErrorText(c.code);
            EXPECT_EQ(SplitLines(run.err),
                      std::vector<std::string>{Utf8(u"No se puede leer la carpeta " + c.folder + u": " + why)});
            // All eight runs, four folders with and without recursion, write to the same log, so
            // only its end belongs to this run.
            EXPECT_TRUE(LogFile().ends_with(platform::Encode1252(summary) + "\r\n")) << Utf8(c.folder);
        }
    }
    EXPECT_EQ(ReadFile(Host(C(u"a.xml"))), ShortInvoice(kOpening));
}

// Output that cannot be written stops; the batch and its log go on.
TEST_F(CorrigeCfdiTest, AnOutputPipeClosedEarlyCutsNoBatchShort) {
    // Long lines, more of them than a small pipe holds.
    const std::u16string folder = C(u"f" + std::u16string(120, u'x'));
    // Each line has over 150 bytes, so 60 of them make more than 9,000. A pipe of 4,096 fills up
    // long before that, and the program is still writing when the reader leaves.
    constexpr int kInvoices = 60;
    auto path = [&](int n) { return folder + u"\\a" + platform::DecimalText(n) + u".xml"; };
    std::vector<std::string> logged;
    for (int n = 0; n < kInvoices; ++n) {
        logged.push_back(platform::Encode1252(u"xsi:schemalocation Aplicado a " + path(n)));
    }
    logged.push_back(platform::Encode1252(u"Se verificaron o corrigieron 60 de 60 archivos de la carpeta " + folder));
    // Sorted as text, where a10 comes before a2. The log is sorted the same way before they are
    // compared.
    std::sort(logged.begin(), logged.end());

    for (std::size_t linesRead : {0u, 1u}) {
        // The invoices are written afresh for each pass: once repaired they would give no lines.
        // The log is removed too, or the second pass would find the first one's lines in it.
        for (int n = 0; n < kInvoices; ++n) WriteFile(Host(path(n)), ShortInvoice(kOpening));
        fs::remove_all(LogFolder());
        Outcome run = StartIntoClosedPipe({folder}, linesRead);
        // The status tells of the lost output only; the checks below show that every invoice was
        // repaired and every line logged.
        EXPECT_EQ(run.status, 4) << linesRead;
        EXPECT_EQ(SplitLines(run.err),
                  std::vector<std::string>{"La salida quedo incompleta: no se pudo escribir en la salida estandar"});
        std::vector<std::string> taken = SplitLines(run.out);
        // The reader took exactly the lines asked for, none or one, and nothing of the next.
        ASSERT_EQ(taken.size(), linesRead);
        for (const std::string& line : taken) EXPECT_TRUE(line.starts_with("xsi:schemalocation Aplicado a ")) << line;
        std::vector<std::string> log = SplitLines(LogFile());
        std::sort(log.begin(), log.end());
        EXPECT_EQ(log, logged);
        for (int n = 0; n < kInvoices; ++n) {
            ASSERT_EQ(ReadFile(Host(path(n))), ShortInvoice(kOpening + " " + kAttribute + " ")) << n;
        }
    }
}

// Of two statuses that apply, the lower is given: standard output cut short
// (4) over invoices left (5).
TEST_F(CorrigeCfdiTest, AnOutputCutShortOutranksInvoicesLeft) {
    const std::u16string folder = C(u"f" + std::u16string(120, u'x'));
    for (int n = 0; n < 60; ++n) {
        WriteFile(Host(folder + u"\\a" + platform::DecimalText(n) + u".xml"), ShortInvoice(kOpening));
    }
    // A read-only invoice cannot be rewritten. With --seguir it is left behind, which alone would
    // end in status 5.
    ASSERT_TRUE(SetDosAttributes(Host(folder + u"\\a7.xml"), true, false, false));
    Outcome run = StartIntoClosedPipe({u"--seguir", folder}, 0);
    EXPECT_EQ(run.status, 4) << run.err;
    const std::string left = platform::Encode1252(u"Se omite por error " + folder + u"\\a7.xml: ");
    const std::vector<std::string> log = SplitLines(LogFile());
    // The log shows that the invoice was indeed left, once, so status 5 did apply and status 4 was
    // given in its place.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& line) { return line.starts_with(left); }),
              1);
}

TEST_F(CorrigeCfdiTest, ASimulationShowsWhatARunWouldDoAndWritesNothing) {
    WriteFile(Host(C(u"f\\a.xml")), ShortInvoice(kOpening));
    WriteFile(Host(C(u"f\\b.xml")), ShortInvoice(kOpening + " " + kAttribute));
    WriteFile(Host(C(u"f\\c.xml")), ShortInvoice("<otro"));
    WriteFile(Host(C(u"f\\sub\\d.xml")), ShortInvoice(kOpening));
    const HostTime written = Utc(2018, 3, 5, 10, 15, 36);
    for (const char16_t* name : {u"f\\a.xml", u"f\\b.xml", u"f\\c.xml", u"f\\sub\\d.xml"}) {
        ASSERT_TRUE(SetTimes(Host(C(name)), written, written));
    }

    Outcome run = Start({u"--simular", u"--recursivo", C(u"f")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::vector<std::string> lines = SplitLines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    std::sort(lines.begin(), lines.end() - 1);
    // Three of four count: a and d would be repaired, and b has its attribute already and needs no
    // line. Only c has no stamp.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         Utf8(u"No tiene TFD " + C(u"f\\c.xml")),
                         Utf8(u"xsi:schemalocation Se aplicaria a " + C(u"f\\a.xml")),
                         Utf8(u"xsi:schemalocation Se aplicaria a " + C(u"f\\sub\\d.xml")),
                         Utf8(u"Se verificarian o corregirian 3 de 4 archivos de la carpeta " + C(u"f")),
                     }));
    EXPECT_EQ(ReadFile(Host(C(u"f\\a.xml"))), ShortInvoice(kOpening));
    EXPECT_EQ(ReadFile(Host(C(u"f\\b.xml"))), ShortInvoice(kOpening + " " + kAttribute));
    EXPECT_EQ(ReadFile(Host(C(u"f\\c.xml"))), ShortInvoice("<otro"));
    EXPECT_EQ(ReadFile(Host(C(u"f\\sub\\d.xml"))), ShortInvoice(kOpening));
    for (const char16_t* name : {u"f\\a.xml", u"f\\b.xml", u"f\\c.xml", u"f\\sub\\d.xml"}) {
        EXPECT_EQ(WriteTimeOf(Host(C(name))), written) << Utf8(name);
    }
    // Three invoices and the subfolder: the simulation left no new content beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(DriveC() / "f"), fs::directory_iterator()), 4);
    EXPECT_FALSE(Exists(LogFolder()));
    // No registry view detected and stored either.
    for (std::uint32_t view : {platform::kKeyWow64_32Key, platform::kKeyWow64_64Key}) {
        // Both views are asked because a 32-bit and a 64-bit program can see different keys under
        // the same name.
        EXPECT_FALSE(platform::OpenLocalMachineKey(u"Software\\Velmor\\tulvo", platform::kKeyRead | view, false));
    }
}

// A scheduled run over a year must not stop every night at the same
// read-only invoice: with --seguir each invoice that cannot be written, or
// whose time cannot be kept, is left as it was with its line and the batch
// goes on. A simulation foresees those, with or without the option.
TEST_F(CorrigeCfdiTest, GoingOnPastRefusedInvoicesLeavesEachWithItsLineAndAStatusOfItsOwn) {
    // Five invoices, one for each outcome: a and d can be repaired, b is read-only, c has no stamp
    // and e is dated before 1980.
    const std::u16string f = C(u"f");
    WriteFile(Host(f + u"\\a.xml"), ShortInvoice(kOpening));
    WriteFile(Host(f + u"\\b.xml"), ShortInvoice(kOpening));
    ASSERT_TRUE(SetDosAttributes(Host(f + u"\\b.xml"), true, false, false));
    WriteFile(Host(f + u"\\c.xml"), ShortInvoice("<otro"));
    WriteFile(Host(f + u"\\d.xml"), ShortInvoice(kOpening));
    WriteFile(Host(f + u"\\e.xml"), ShortInvoice(kOpening));
    const HostTime old = Utc(1979, 6, 1, 12, 0, 0);
    ASSERT_TRUE(SetTimes(Host(f + u"\\e.xml"), old, old));
    const std::u16string readOnly = u"Cannot create file \"" + f + u"\\b.xml\". Access is denied";
    const std::u16string tooOld = u"Invalid argument to date encode";
    auto sorted = [](std::vector<std::string> lines) {
        // An empty list has no last line to keep in place, and stepping back from its end would be
        // undefined.
        if (!lines.empty()) std::sort(lines.begin(), lines.end() - 1);  // the walker's order is the folder's
        return lines;
    };

    // Each simulation must end with the status of the run it foresees: 1 where the batch would
    // stop, 5 where it would go on.
    const struct {
        std::vector<std::u16string> options;
        std::u16string left;
        int status;
    } simulations[] = {
        {{u"--simular"}, u"Se detendria por error en ", 1},
        {{u"--simular", u"--seguir"}, u"Se omitiria por error ", 5},
    };
    for (const auto& c : simulations) {
        std::vector<std::u16string> args = c.options;
        args.push_back(f);
        Outcome run = Start(args);
        EXPECT_EQ(run.status, c.status) << Utf8(c.left);
        // What a real run would report as an error is here an ordinary line of the output. Even
        // without --seguir the simulation goes on past b to report e as well.
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(sorted(SplitLines(run.out)),
                  (std::vector<std::string>{
                      Utf8(u"No tiene TFD " + f + u"\\c.xml"),
                      Utf8(c.left + f + u"\\b.xml: " + readOnly),
                      Utf8(c.left + f + u"\\e.xml: " + tooOld),
                      Utf8(u"xsi:schemalocation Se aplicaria a " + f + u"\\a.xml"),
                      Utf8(u"xsi:schemalocation Se aplicaria a " + f + u"\\d.xml"),
                      Utf8(u"Se verificarian o corregirian 2 de 5 archivos de la carpeta " + f),
                  }));
        // Nothing may change here, since the next simulation and the real run start from the same
        // files.
        EXPECT_EQ(ReadFile(Host(f + u"\\a.xml")), ShortInvoice(kOpening));
        EXPECT_FALSE(Exists(LogFolder()));
    }

    Outcome run = Start({u"--seguir", f});
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines{
        Utf8(u"No tiene TFD " + f + u"\\c.xml"),
        Utf8(u"Se omite por error " + f + u"\\b.xml: " + readOnly),
        Utf8(u"Se omite por error " + f + u"\\e.xml: " + tooOld),
        Utf8(u"xsi:schemalocation Aplicado a " + f + u"\\a.xml"),
        Utf8(u"xsi:schemalocation Aplicado a " + f + u"\\d.xml"),
        Utf8(u"Se verificaron o corrigieron 2 de 5 archivos de la carpeta " + f),
    };
    EXPECT_EQ(sorted(SplitLines(run.out)), lines);
    // The log is in the ANSI code page and the expected lines in UTF-8. They can be compared
    // directly because the text is plain ASCII, which has the same bytes in both.
    EXPECT_EQ(sorted(SplitLines(LogFile())), lines);
    for (const char16_t* name : {u"\\a.xml", u"\\d.xml"}) {
        EXPECT_EQ(ReadFile(Host(f + name)), ShortInvoice(kOpening + " " + kAttribute + " ")) << Utf8(name);
    }
    for (const char16_t* name : {u"\\b.xml", u"\\e.xml"}) {
        // An invoice left behind keeps its old content, with no partial repair.
        EXPECT_EQ(ReadFile(Host(f + name)), ShortInvoice(kOpening)) << Utf8(name);
    }

    // Without it the batch ends at the first, and the day's log says why.
    ASSERT_TRUE(SetDosAttributes(Host(f + u"\\b.xml"), false, false, false));
    // b is writable again, so e is the only one that can stop the next run. The log already holds
    // the lines of the run before, and their number is noted to pass over them.
    const std::size_t before = SplitLines(LogFile()).size();
    run = Start({f});
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> err = SplitLines(run.err);
    ASSERT_EQ(err.size(), 3u) << run.err;  // and the sentence for an office
    // Standard error gives the message and the invoice on two lines.
    EXPECT_EQ(err[0], Utf8(u"Error ProcesaArchs: " + tooOld));
    EXPECT_EQ(err[1], Utf8(u"  en " + f + u"\\e.xml"));
    std::vector<std::string> logged = SplitLines(LogFile());
    logged.erase(logged.begin(), logged.begin() + static_cast<std::ptrdiff_t>(before));
    // What this run added to the log must be its output, however many invoices came before e, and
    // then the error with its invoice joined on one line.
    std::vector<std::string> expected = SplitLines(run.out);
    expected.push_back(Utf8(u"Error ProcesaArchs: " + tooOld + u" en " + f + u"\\e.xml"));
    EXPECT_EQ(logged, expected);
}

// An invoice named instead of its folder is checked as in its folder, alone.
TEST_F(CorrigeCfdiTest, AnInvoiceNamedInsteadOfItsFolderIsABatchOfOne) {
    WriteFile(Host(C(u"f\\a.xml")), ShortInvoice(kOpening));
    WriteFile(Host(C(u"f\\b.xml")), ShortInvoice(kOpening));
    WriteFile(Host(C(u"f\\sub\\a.xml")), ShortInvoice(kOpening));
    // The simulations come first because the real run changes a.xml, after which there would be no
    // line to compare.
    for (const std::vector<std::u16string>& options :
         std::vector<std::vector<std::u16string>>{{u"--simular"}, {u"--simular", u"--recursivo"}, {}}) {
        std::vector<std::u16string> args = options;
        args.push_back(C(u"f\\a.xml"));
        Outcome run = Start(args);
        const bool simulated = !options.empty();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // The closing count names the folder that holds the invoice, not the file that was typed.
        // Even with --recursivo the file of the same name in the subfolder is not taken in.
        EXPECT_EQ(SplitLines(run.out),
                  (std::vector<std::string>{
                      Utf8((simulated ? u"xsi:schemalocation Se aplicaria a " : u"xsi:schemalocation Aplicado a ") +
                           C(u"f\\a.xml")),
                      Utf8((simulated ? u"Se verificarian o corregirian 1 de 1 archivos de la carpeta "
                                      : u"Se verificaron o corrigieron 1 de 1 archivos de la carpeta ") +
                           C(u"f")),
                  }));
    }
    EXPECT_EQ(ReadFile(Host(C(u"f\\a.xml"))), ShortInvoice(kOpening + " " + kAttribute + " "));
    EXPECT_EQ(ReadFile(Host(C(u"f\\b.xml"))), ShortInvoice(kOpening));
    EXPECT_EQ(ReadFile(Host(C(u"f\\sub\\a.xml"))), ShortInvoice(kOpening));
}

// A folder typed with its last separator, as a shell completes it, names its
// invoices with one backslash before their names; the count names the folder
// as typed.
TEST_F(CorrigeCfdiTest, AFolderTypedWithItsLastSeparatorNamesItsInvoicesWithOne) {
    WriteFile(Host(C(u"f\\a.xml")), ShortInvoice(kOpening));
    WriteFile(Host(C(u"f\\sub\\b.xml")), ShortInvoice(kOpening));
    // Only simulated, so the second separator finds both invoices still to be repaired.
    for (const char16_t* separator : {u"\\", u"/"}) {
        const std::u16string typed = C(u"f") + separator;
        Outcome run = Start({u"--simular", u"--recursivo", typed});
        EXPECT_EQ(run.status, 0) << Utf8(typed);
        // Compared without sorting: the subfolder's invoice comes before the folder's own.
        EXPECT_EQ(SplitLines(run.out),
                  (std::vector<std::string>{
                      Utf8(u"xsi:schemalocation Se aplicaria a " + C(u"f\\sub\\b.xml")),
                      Utf8(u"xsi:schemalocation Se aplicaria a " + C(u"f\\a.xml")),
                      Utf8(u"Se verificarian o corregirian 2 de 2 archivos de la carpeta " + typed),
                  }));
    }
}

TEST_F(CorrigeCfdiTest, CompletingLocationsChangesOnlyTheEditsAndSaysWhatItDid) {
    const std::string root =
        R"(<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/4" )"
        R"(xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" )"
        R"(xsi:schemaLocation="http://www.sat.gob.mx/cfd/4 http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd" )"
        R"(xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital" Version="4.0">)";
    // Line feeds alone, unlike the UTF-16 invoice, so the comparison after the repair would show
    // any line end that was converted.
    const std::string lf = "<?xml version=\"1.0\"?>\n" + root + "\n<cfdi:Complemento>\n" + kOpening + kUuid +
                           "\n</cfdi:Complemento>\n</cfdi:Comprobante>";
    // The stamp's pair on the root: already complete.
    std::string complete = lf;
    complete.replace(complete.find(kOpening), kOpening.size(),
                     "<tfd:TimbreFiscalDigital Version=\"1.1\"");
    // The 11 characters replaced are the file name and its closing quote. The new text ends in a
    // quote again, so the pair for the stamp lands inside the root's attribute value.
    complete.replace(complete.find("cfdv40.xsd\""), 11,
                     "cfdv40.xsd http://www.sat.gob.mx/TimbreFiscalDigital "
                     "http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd\"");
    // UTF-16 with its mark, and a complement without its pair.
    const std::u16string wide = u"<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\">\r\n"
                                u"<i:ImpuestosLocales xmlns:i=\"http://www.sat.gob.mx/implocal\" version=\"1.0\"/>"
                                u"</cfdi:Comprobante>";
    // Both elements lacked a location, so each gets the namespace declaration and its own pair
    // after its existing attributes. The carriage return and line feed between them stay.
    const std::u16string wideDone =
        u"<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\" "
        u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"http://www.sat.gob.mx/cfd/4 "
        u"http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd\">\r\n"
        u"<i:ImpuestosLocales xmlns:i=\"http://www.sat.gob.mx/implocal\" version=\"1.0\" "
        u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"http://www.sat.gob.mx/implocal "
        u"http://www.sat.gob.mx/sitio_internet/cfd/implocal/implocal.xsd\"/></cfdi:Comprobante>";
    // The mark FF FE, then each code unit with its low byte first.
    auto utf16le = [](const std::u16string& text) {
        std::string bytes = "\xFF\xFE";
        for (char16_t c : text) bytes += {char(c & 0xFF), char(c >> 8)};
        return bytes;
    };
    // The prefix xsi is already bound to another namespace, so an xsi:schemaLocation added here
    // would not be the attribute of the schema instance namespace.
    const std::string foreign = "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" xmlns:xsi=\"urn:otro\"/>";
    WriteFile(Host(C(u"f\\a.xml")), lf);
    WriteFile(Host(C(u"f\\b.xml")), utf16le(wide));
    WriteFile(Host(C(u"f\\c.xml")), complete);
    WriteFile(Host(C(u"f\\d.xml")), foreign);
    // An even second without a fraction, so a time put back in steps of two seconds comes out
    // equal.
    const HostTime written = Utc(2018, 3, 5, 10, 15, 36);
    for (const char16_t* name : {u"f\\a.xml", u"f\\b.xml", u"f\\c.xml", u"f\\d.xml"}) {
        ASSERT_TRUE(SetTimes(Host(C(name)), written, written));
    }

    // A simulation says what it would do, and does nothing.
    Outcome run = Start({u"--completo", u"--simular", C(u"f")});
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> lines = SplitLines(run.out);
    // a, b and d have a line each, then the count; c is complete and has none. The count of 3
    // leaves out d, which is refused.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.back(), Utf8(u"Se verificarian o corregirian 3 de 4 archivos de la carpeta " + C(u"f")));
    EXPECT_EQ(ReadFile(Host(C(u"f\\a.xml"))), lf);

    run = Start({u"--completo", C(u"f")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    lines = SplitLines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    std::sort(lines.begin(), lines.end() - 1);
    // Each line lists the namespaces added: only the stamp's for a, whose root already had its
    // pair, and two for b.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         Utf8(u"No se puede completar el prefijo xsi es de otro espacio de nombres " + C(u"f\\d.xml")),
                         Utf8(u"xsi:schemaLocation completado (agregado http://www.sat.gob.mx/TimbreFiscalDigital) en " +
                              C(u"f\\a.xml")),
                         Utf8(u"xsi:schemaLocation completado (agregado http://www.sat.gob.mx/cfd/4 "
                              u"http://www.sat.gob.mx/implocal) en " +
                              C(u"f\\b.xml")),
                         Utf8(u"Se verificaron o corrigieron 3 de 4 archivos de la carpeta " + C(u"f")),
                     }));
    // The stamp rule's insertion, the line ends as they were.
    std::string repaired = lf;
    repaired.insert(repaired.find(kOpening) + kOpening.size(), " " + kAttribute + " ");
    EXPECT_EQ(ReadFile(Host(C(u"f\\a.xml"))), repaired);
    EXPECT_EQ(ReadFile(Host(C(u"f\\b.xml"))), utf16le(wideDone));
    EXPECT_EQ(ReadFile(Host(C(u"f\\c.xml"))), complete);
    EXPECT_EQ(ReadFile(Host(C(u"f\\d.xml"))), foreign);
    for (const char16_t* name : {u"f\\a.xml", u"f\\b.xml", u"f\\c.xml", u"f\\d.xml"}) {
        EXPECT_EQ(WriteTimeOf(Host(C(name))), written) << Utf8(name);
    }
    EXPECT_NE(LogFile().find(platform::Encode1252(u"xsi:schemaLocation completado (agregado "
                                                  u"http://www.sat.gob.mx/TimbreFiscalDigital) en " +
                                                  C(u"f\\a.xml")) +
                             "\r\n"),
              std::string::npos);

    // Once complete, a second run has nothing to say but the count.
    run = Start({u"--completo", C(u"f")});
    // Two lines: d.xml is refused again, as it was not changed, and then comes the count.
    EXPECT_EQ(SplitLines(run.out).size(), 2u);
}

// Offices nest client, year and month folders, and an invoice's name holds
// its RFC, series, folio and UUID: past the length Windows takes in a path's
// usual form.
TEST_F(CorrigeCfdiTest, AFolderThreeHundredCharactersDeepIsRepairedAsAnyOther) {
    std::u16string folder = C(u"facturas");
    // Each level adds 46 characters, so the loop stops with a folder of 300 to 345 characters,
    // already past the usual limit of 260 before the name is added.
    for (int level = 0; folder.size() < 300; ++level) {
        folder += u"\\Cliente " + platform::DecimalText(level) + u" Comercializadora del Norte SA de CV";
    }
    const std::u16string name = u"\\AAA010101AAA_F_000123_6F9619FF-8B86-D011-B42D-00C04FC964FF.xml";
    WriteFile(Host(folder + name), ShortInvoice(kOpening));
    WriteFile(Host(folder + u"\\b.xml"), ShortInvoice(kOpening + " " + kAttribute));

    Outcome run = Start({u"--recursivo", C(u"facturas")});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // b.xml already has the attribute and only counts. With a single line before the count there
    // is nothing to sort.
    EXPECT_EQ(SplitLines(run.out),
              (std::vector<std::string>{Utf8(u"xsi:schemalocation Aplicado a " + folder + name),
                                        Utf8(u"Se verificaron o corrigieron 2 de 2 archivos de la carpeta " +
                                             C(u"facturas"))}));
    EXPECT_EQ(ReadFile(Host(folder + name)), ShortInvoice(kOpening + " " + kAttribute + " "));
    EXPECT_NE(LogFile().find(platform::Encode1252(u"xsi:schemalocation Aplicado a " + folder + name)),
              std::string::npos);
    // Nothing of the rewrite is left beside it.
    std::vector<std::u16string> names;
    for (const platform::FolderEntry& entry : platform::FindFiles(folder + u"\\*")) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    // The pattern lists whatever is in the folder, so a leftover under any extension would show.
    // The name is compared without its leading backslash.
    EXPECT_EQ(names, (std::vector<std::u16string>{name.substr(1), u"b.xml"}));
}
