#pragma once

// The batch companion run as a program, as a user runs it; each backend
// starts it its own way.
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scratch.h"

struct Outcome {
    int status;
    std::string out, err;
};

// Runs the program with args, its standard output and error going to the
// files out and err, and waits for it: its exit status.
int RunProgram(const std::vector<std::u16string>& args, const std::filesystem::path& out,
               const std::filesystem::path& err);

// Runs the program with its standard output a pipe whose reader takes
// linesRead lines (none: it closes its end before the program starts) and
// then closes its end; standard error goes to the file err. The exit status;
// the lines taken, each with its line break, go to taken.
int RunIntoClosedPipe(const std::vector<std::u16string>& args, std::size_t linesRead,
                      const std::filesystem::path& err, std::string& taken);

// Runs the program with its standard output a small pipe that nobody reads
// until the program has written to it; then meanwhile runs, while the
// program, its pipe soon full, waits for the reader long before the last of
// many files; then the whole output is taken into out. The exit status;
// standard error goes to the file err.
int RunHeldByItsOutput(const std::vector<std::u16string>& args, const std::function<void()>& meanwhile,
                       const std::filesystem::path& err, std::string& out);

// What a run needs before its own arguments to work in this test's world:
// the test's prefix on POSIX, nothing on Windows.
std::vector<std::u16string> WorldOptions();

// The first line of the usage text.
extern const char kUsageLine[];

// Just enough around a stamp for the companion.
inline std::string ShortInvoice(const std::string& stamp) {
    return "<cfdi:Comprobante>" + stamp + " UUID=\"x\"/></cfdi:Comprobante>\r\n";
}

// A run with its output kept in files of folder.
inline Outcome Launch(const std::vector<std::u16string>& args, const std::filesystem::path& folder) {
    const std::filesystem::path out = folder / "stdout", err = folder / "stderr";
    Outcome outcome{RunProgram(args, out, err), "", ""};
    std::ostringstream outBytes, errBytes;
    outBytes << std::ifstream(out, std::ios::binary).rdbuf();
    errBytes << std::ifstream(err, std::ios::binary).rdbuf();
    outcome.out = outBytes.str();
    outcome.err = errBytes.str();
    return outcome;
}

// The lines of a program's output, each without its line break.
inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.ends_with('\r')) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

class CorrigeCfdiTest : public ScratchTest {
protected:
    static std::vector<std::u16string> InWorld(const std::vector<std::u16string>& args) {
        std::vector<std::u16string> all = WorldOptions();
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }

    Outcome Start(const std::vector<std::u16string>& args) { return Launch(InWorld(args), Root()); }

    // A run whose output pipe is closed after linesRead lines.
    Outcome StartIntoClosedPipe(const std::vector<std::u16string>& args, std::size_t linesRead) {
        Outcome outcome{0, "", ""};
        outcome.status = RunIntoClosedPipe(InWorld(args), linesRead, Root() / "stderr", outcome.out);
        outcome.err = ReadFile(Root() / "stderr");
        return outcome;
    }

    Outcome StartHeldByItsOutput(const std::vector<std::u16string>& args, const std::function<void()>& meanwhile) {
        Outcome outcome{0, "", ""};
        outcome.status = RunHeldByItsOutput(InWorld(args), meanwhile, Root() / "stderr", outcome.out);
        outcome.err = ReadFile(Root() / "stderr");
        return outcome;
    }

    static std::filesystem::path LogFolder() { return Host(u"C:\\inetpub\\wwwroot\\rudodoro\\bitacora"); }

    // The day's log file in the default log folder.
    std::string LogFile() const {
        for (const auto& entry : std::filesystem::directory_iterator(LogFolder())) {
            if (entry.path().filename().string().starts_with("ZeriDiradu")) return ReadFile(entry.path());
        }
        return "";
    }
};
