#pragma once

// The batch companion run as a program, as a user runs it; each backend
// starts it its own way.
#include <filesystem>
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
    Outcome Start(const std::vector<std::u16string>& args) {
        std::vector<std::u16string> all = WorldOptions();
        all.insert(all.end(), args.begin(), args.end());
        return Launch(all, Root());
    }

    // The day's log file in the default log folder.
    std::string LogFile() const {
        for (const auto& entry :
             std::filesystem::directory_iterator(Host(u"C:\\inetpub\\wwwroot\\rudodoro\\bitacora"))) {
            if (entry.path().filename().string().starts_with("ZeriDiradu")) return ReadFile(entry.path());
        }
        return "";
    }
};
