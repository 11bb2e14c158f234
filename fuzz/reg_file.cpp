// The store's text: what is parsed is written and read back the same; what
// is built is written and read back the same or refused for a reason; and a
// store that cannot be parsed is never written over.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/oracle.h"
#include "fuzz/sandbox.h"
#include "platform/reg_file.h"
#include "platform/registry.h"
#include "platform/unicode.h"

namespace fs = std::filesystem;

namespace {

using platform::EqualsIgnoreCase;
using platform::RegSection;
using platform::RegSections;

constexpr std::u16string_view kKey = u"Software\\Fuzz";
constexpr std::u16string_view kValueName = u"fuzz";

bool Unique(const RegSections& sections) {
    for (std::size_t i = 0; i < sections.size(); ++i) {
        for (std::size_t k = i + 1; k < sections.size(); ++k) {
            if (EqualsIgnoreCase(sections[i].path, sections[k].path)) return false;
        }
        const auto& values = sections[i].values;
        for (std::size_t a = 0; a < values.size(); ++a) {
            for (std::size_t b = a + 1; b < values.size(); ++b) {
                if (EqualsIgnoreCase(values[a].name, values[b].name)) return false;
            }
        }
    }
    return true;
}

bool HasLineBreak(std::u16string_view text) { return text.find_first_of(u"\r\n") != text.npos; }

// What a section line cannot give back: a separator at either end, or two in a row.
bool PathKeepsItsShape(std::u16string_view path) {
    return path.empty() ||
           (!path.starts_with(u'\\') && !path.ends_with(u'\\') && path.find(u"\\\\") == path.npos);
}

void ParsedIsWrittenAndReadBack(const RegSections& parsed) {
    fuzz::Expect(Unique(parsed), "the parse kept two sections or two values of one name");
    std::optional<std::string> written = platform::SerializeRegFile(parsed);
    fuzz::Expect(written.has_value(), "a parsed store cannot be written");
    std::optional<RegSections> reread = platform::ParseRegFile(*written);
    fuzz::Expect(reread.has_value(), "a written store does not parse");
    fuzz::Expect(*reread == parsed, "a store written and read back differs");
    fuzz::Expect(platform::SerializeRegFile(*reread) == written, "writing the store again gives other bytes");
}

std::u16string MadeUpText(FuzzedDataProvider& input) {
    // Mostly letters and the characters the format treats apart, now and
    // then any unit at all.
    static constexpr char16_t kCommon[] = u"aZ\\\"@=[];, \t\r\n0x";
    std::u16string text;
    std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, 12);
    for (std::size_t i = 0; i < length; ++i) {
        text.push_back(input.ConsumeBool() ? kCommon[input.ConsumeIntegralInRange<std::size_t>(0, 16)]
                                           : input.ConsumeIntegral<char16_t>());
    }
    return text;
}

RegSections MadeUpStore(FuzzedDataProvider& input) {
    RegSections sections;
    std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, 6);
    for (std::size_t s = 0; s < count; ++s) {
        RegSection section{MadeUpText(input), {}};
        bool taken = false;
        for (const RegSection& other : sections) taken = taken || EqualsIgnoreCase(other.path, section.path);
        if (taken) continue;
        std::size_t values = input.ConsumeIntegralInRange<std::size_t>(0, 5);
        for (std::size_t v = 0; v < values; ++v) {
            platform::RegNamedValue value{MadeUpText(input), {}};
            taken = false;
            for (const auto& other : section.values) taken = taken || EqualsIgnoreCase(other.name, value.name);
            if (taken) continue;
            if (input.ConsumeBool()) {
                value.value = platform::RegString(MadeUpText(input));
            } else {
                value.value.type = input.ConsumeIntegralInRange<std::uint32_t>(0, 12);
                value.value.data = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 9));
            }
            section.values.push_back(std::move(value));
        }
        sections.push_back(std::move(section));
    }
    return sections;
}

void BuiltIsWrittenAndReadBack(const RegSections& built) {
    std::optional<std::string> written = platform::SerializeRegFile(built);
    if (!written) {
        bool reason = false;
        for (const RegSection& section : built) {
            reason = reason || HasLineBreak(section.path) || fuzz::HasLoneSurrogate(section.path) ||
                     !PathKeepsItsShape(section.path);
            for (const auto& value : section.values) {
                reason = reason || HasLineBreak(value.name) || fuzz::HasLoneSurrogate(value.name);
            }
        }
        fuzz::Expect(reason, "a store that can be written was refused");
        return;
    }
    fuzz::Expect(fuzz::IsStrictUtf8(*written), "the store is not written in UTF-8");
    std::optional<RegSections> reread = platform::ParseRegFile(*written);
    fuzz::Expect(reread.has_value(), "a written store does not parse");
    fuzz::Expect(*reread == built, "a store written and read back differs");
}

// The stand-in's store file, and a key of it opened while it could be parsed.
struct Store {
    fs::path file = fuzz::ScratchRoot() / "prefix" / "system.reg";
    std::optional<platform::RegKey> key;

    Store() {
        fuzz::StartPrefix({{'c', fuzz::ScratchRoot() / "c"}});
        key = platform::OpenLocalMachineKey(kKey, platform::kKeyAllAccess | platform::kKeyWow64_64Key, true);
        fuzz::Expect(key.has_value(), "cannot open a key of the scratch store");
    }
};

Store& TheStore() {
    static Store store;
    return store;
}

void UnparseableIsNotWritten(std::string_view bytes) {
    Store& store = TheStore();
    fuzz::ReplaceFile(store.file, bytes);
    fuzz::Expect(!platform::OpenLocalMachineKey(u"Software\\Other", platform::kKeyAllAccess, true),
                 "a key opened in a store that cannot be parsed");
    fuzz::Expect(!store.key->SetValue(kValueName, platform::RegString(u"1")),
                 "a value set in a store that cannot be parsed");
    fuzz::Expect(fuzz::ReadFile(store.file) == bytes, "a store that cannot be parsed was written over");
}

// A value set in the store loses nothing else of it.
void SetValueKeepsTheRest(std::string_view bytes, const RegSections& parsed) {
    Store& store = TheStore();
    fuzz::ReplaceFile(store.file, bytes);
    const platform::RegValue value = platform::RegString(u"1");
    fuzz::Expect(store.key->SetValue(kValueName, value), "a value could not be set in a store that parses");
    std::optional<RegSections> now = platform::ParseRegFile(fuzz::ReadFile(store.file));
    fuzz::Expect(now.has_value(), "the store does not parse after a value was set");
    fuzz::Expect(now->size() <= parsed.size() + 1, "setting a value added more than its key");
    for (const RegSection& section : parsed) {
        const RegSection* kept = nullptr;
        for (const RegSection& other : *now) {
            if (other.path == section.path) kept = &other;
        }
        fuzz::Expect(kept != nullptr, "a key was lost when a value was set");
        for (const auto& old : section.values) {
            if (EqualsIgnoreCase(section.path, kKey) && EqualsIgnoreCase(old.name, kValueName)) continue;
            bool found = false;
            for (const auto& entry : kept->values) found = found || entry == old;
            fuzz::Expect(found, "a value was lost when another was set");
        }
    }
    fuzz::Expect(store.key->QueryValue(kValueName) == value, "the value set does not read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (std::optional<RegSections> parsed = platform::ParseRegFile(bytes)) {
        ParsedIsWrittenAndReadBack(*parsed);
        SetValueKeepsTheRest(bytes, *parsed);
    } else {
        UnparseableIsNotWritten(bytes);
    }
    FuzzedDataProvider input(data, size);
    BuiltIsWrittenAndReadBack(MadeUpStore(input));
    return 0;
}
