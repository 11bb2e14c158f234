// The stamp correction over one scratch file: a rewrite is the text read with
// the attribute and its two blanks put in after the repairable opening, line
// ends aside, the file's time kept; anything else leaves the file as it was.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/activity_log.h"
#include "app/correccion_tfd.h"
#include "app/decision_tfd.h"
#include "fuzz/oracle.h"
#include "fuzz/sandbox.h"
#include "platform/codepage.h"
#include "platform/file_ops.h"
#include "platform/text_list.h"

namespace fs = std::filesystem;

namespace {

constexpr char16_t kInvoice[] = u"C:\\f.xml";
constexpr std::u16string_view kRepaired = u"xsi:schemalocation Aplicado a ";
constexpr std::u16string_view kRefusals[] = {
    u"No tiene TFD ",
    u"TFD No es Version 1.1 ",
    u"No se puede corregir tiene TFD pero diferente estructura ",
};
// An even second, as a DOS time keeps it.
const platform::FileTime kWritten{std::chrono::seconds(1520244936)};

struct World {
    fs::path drive = fuzz::ScratchRoot() / "c";
    fs::path file = drive / "f.xml";

    World() { fuzz::StartPrefix({{'c', drive}}); }
};

// One rule and its log for each input, so that nothing one input leaves in
// them (a longer log, a bigger text list) looks like a leak at the next.
struct Correction {
    app::ActivityLog log;
    app::CorreccionTfd rule{log};
    std::vector<std::u16string> lines;

    Correction() {
        log.SetFileLogging(false);
        log.SetObserver([this](const std::u16string& line, bool) { lines.push_back(line); });
    }

    // What the rule does with the file as it is now.
    struct Run {
        bool raised = false;
        bool result = false;
    };
    Run Correct() {
        lines.clear();
        Run run;
        try {
            run.result = rule.Correccion1803(kInvoice);
        } catch (const std::exception&) {
            run.raised = true;
        }
        return run;
    }
};

bool Contains(std::u16string_view text, std::u16string_view part) { return text.find(part) != text.npos; }

// The opening is there and no schema location anywhere: nothing may stop the repair.
bool MustRepair(std::u16string_view units, const app::PatronesTfd& rule) {
    return Contains(units, rule.sBuscar) && !Contains(units, u"xsi:schemaLocation");
}

// The schema location's value somewhere from the stamp's start on.
bool HasLocation(std::u16string_view units, const app::PatronesTfd& rule) {
    std::u16string_view attribute = rule.sInsertar;
    std::u16string_view location = attribute.substr(attribute.find(u'"') + 1);
    location.remove_suffix(1);
    std::size_t stamp = units.find(rule.sBuscar1);
    return stamp != units.npos && Contains(units.substr(stamp), location);
}

void CheckRewrite(std::string_view before, std::string_view after, const app::PatronesTfd& rule) {
    fuzz::Expect(fuzz::MarkOf(after) == fuzz::MarkOf(before), "the rewrite changed the byte-order mark");
    const std::u16string written = fuzz::UnitsAfterMark(after);
    fuzz::Expect(fuzz::AllLinesEndCrLf(written), "a rewritten line does not end in CR LF");
    const std::u16string read = fuzz::OneLineEnd(fuzz::UnitsAfterMark(before));
    std::size_t p = read.find(rule.sBuscar);
    fuzz::Expect(p != read.npos, "rewritten without the repairable opening");
    fuzz::Expect(!Contains(std::u16string_view(read).substr(p), rule.sInsertar),
                 "rewritten though the schema location follows the opening");
    std::u16string expected = read;
    expected.insert(p + rule.sBuscar.size(), u" " + rule.sInsertar + u" ");
    fuzz::Expect(fuzz::OneLineEnd(written) == expected,
                 "the rewrite is not the text read with the attribute put in, line ends aside");
}

// The bytes of a file read byte for byte or as UTF-8 decide as its text does.
void CheckDecidesAlike(const std::string& bytes) {
    platform::TextFileBytes file;
    try {
        file = platform::TextFileOf(bytes, {});
    } catch (const std::exception&) {
        return;
    }
    const bool byBytes = (file.encoding == platform::TextEncoding::kAnsi && platform::AnsiKeepsEveryByte()) ||
                         file.encoding == platform::TextEncoding::kUtf8;
    if (!byBytes) return;
    const app::Decision onBytes = app::Decide1803(std::string_view(file.bytes).substr(file.textStart));
    platform::TextList list;
    list.Load(std::move(file));
    const app::Decision onText = app::Decide1803(list.Text());
    fuzz::Expect(onBytes.resultado == onText.resultado && onBytes.hecho == onText.hecho &&
                     onBytes.linea == onText.linea && onBytes.ediciones.size() == onText.ediciones.size(),
                 "the bytes and their text decide apart");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    const std::string before(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile(world.file, before);
    fuzz::Expect(platform::SetLastWriteTime(kInvoice, kWritten), "cannot set the invoice's time");

    CheckDecidesAlike(before);
    Correction correction;
    const Correction::Run run = correction.Correct();
    const std::string after = fuzz::ReadFile(world.file);
    fuzz::Expect(platform::LastWriteTime(kInvoice) == kWritten, "the invoice did not keep its time");
    for (const fs::directory_entry& entry : fs::directory_iterator(world.drive)) {
        fuzz::Expect(entry.path() == world.file, "left beside the invoice:", entry.path().filename().string());
    }
    if (run.raised) {
        fuzz::Expect(fuzz::MustRefuse(before), "raised for a file it can read whole");
        fuzz::Expect(after == before, "the file changed though the rule raised");
        fuzz::Expect(correction.lines.empty(), "a line logged for a file it could not read");
        return 0;
    }
    fuzz::Expect(!fuzz::MustRefuse(before), "read a file that cannot come back whole");

    const bool rewritten = after != before;
    const bool claimed = correction.lines.size() == 1 && correction.lines[0].starts_with(kRepaired);
    fuzz::Expect(rewritten == claimed, rewritten ? "rewritten without its line" : "a repair claimed, nothing written");
    if (!rewritten) {
        fuzz::Expect(!MustRepair(fuzz::UnitsAfterMark(before), app::Patrones1803()), "a repairable file was not repaired");
        if (run.result) {
            fuzz::Expect(correction.lines.empty(), "a line for a file that passed");
            fuzz::Expect(HasLocation(fuzz::UnitsAfterMark(before), app::Patrones1803()),
                         "passed without the schema location after the stamp");
        } else {
            bool refused = false;
            for (std::u16string_view reason : kRefusals) {
                refused = refused || (correction.lines.size() == 1 &&
                                      correction.lines[0] == std::u16string(reason) + kInvoice);
            }
            fuzz::Expect(refused, "not done, without its one reason line");
        }
        return 0;
    }
    fuzz::Expect(run.result, "a repair that answers false");
    CheckRewrite(before, after, app::Patrones1803());

    // Once repaired, the file passes as it is.
    const Correction::Run again = correction.Correct();
    fuzz::Expect(!again.raised && again.result && correction.lines.empty(), "a repaired file did not pass");
    fuzz::Expect(fuzz::ReadFile(world.file) == after, "a repaired file was written again");
    return 0;
}
