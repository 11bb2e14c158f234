#include "platform/reg_file.h"

#include <cstdint>
#include <unordered_map>

#include "platform/number_text.h"
#include "platform/unicode.h"

namespace platform {

namespace {

constexpr std::u16string_view kHeader = u"Windows Registry Editor Version 5.00";
constexpr std::u16string_view kRoot = u"HKEY_LOCAL_MACHINE";

std::optional<std::u16string> DecodeText(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return DecodeUtf8(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE")) {
        bytes.remove_prefix(2);
        if (bytes.size() % 2 != 0) return std::nullopt;
        std::u16string text = DecodeUtf16(bytes, false);
        // A lone surrogate could never be written back in UTF-8: a store we cannot keep.
        if (!EncodeUtf8(text)) return std::nullopt;
        return text;
    }
    return DecodeUtf8(bytes);
}

std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// 1 to maxDigits hex digits making up all of s.
std::optional<std::uint32_t> ParseHex(std::u16string_view s, std::size_t maxDigits) {
    if (s.empty() || s.size() > maxDigits) return std::nullopt;
    std::uint32_t value = 0;
    for (char16_t c : s) {
        int digit = HexDigit(c);
        if (digit < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return value;
}

// A quoted string starting at s[pos]; pos ends past the closing quote.
std::optional<std::u16string> ParseQuoted(std::u16string_view s, std::size_t& pos) {
    if (pos >= s.size() || s[pos] != u'"') return std::nullopt;
    std::u16string text;
    for (++pos; pos < s.size(); ++pos) {
        char16_t c = s[pos];
        if (c == u'"') {
            ++pos;
            return text;
        }
        if (c == u'\\') {
            if (++pos == s.size() || (s[pos] != u'\\' && s[pos] != u'"')) return std::nullopt;
            c = s[pos];
        }
        text.push_back(c);
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> ParseHexList(std::u16string_view list) {
    std::vector<std::uint8_t> bytes;
    if (Trim(list).empty()) return bytes;
    bytes.reserve(list.size() / 3 + 1);
    for (;;) {
        std::size_t comma = list.find(u',');
        auto byte = ParseHex(Trim(list.substr(0, comma)), 2);
        if (!byte) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(*byte));
        if (comma == std::u16string_view::npos) return bytes;
        list.remove_prefix(comma + 1);
    }
}

bool HasLineBreak(std::u16string_view s) { return s.find_first_of(u"\r\n") != std::u16string_view::npos; }

// The path must come back from a section line as it went in.
bool IsWritablePath(std::u16string_view path) {
    if (HasLineBreak(path)) return false;
    if (path.empty()) return true;
    return path.front() != u'\\' && path.back() != u'\\' && path.find(u"\\\\") == std::u16string_view::npos;
}

std::optional<std::u16string> ParseSectionPath(std::u16string_view line) {
    if (line.size() < 2 || line.back() != u']') return std::nullopt;
    std::u16string_view inner = line.substr(1, line.size() - 2);
    std::size_t slash = inner.find(u'\\');
    if (!EqualsIgnoreCase(inner.substr(0, slash), kRoot)) return std::nullopt;
    if (slash == std::u16string_view::npos) return std::u16string();
    std::u16string_view path = inner.substr(slash + 1);
    if (path.empty() || !IsWritablePath(path)) return std::nullopt;
    return std::u16string(path);
}

// The data after "name=", with continuation lines of a hex list taken from
// lines[next...].
std::optional<RegValue> ParseData(std::u16string_view data, const std::vector<std::u16string_view>& lines,
                                  std::size_t& next) {
    if (data.starts_with(u'"')) {
        std::size_t pos = 0;
        auto text = ParseQuoted(data, pos);
        if (!text || pos != data.size()) return std::nullopt;
        return RegString(*text);
    }
    if (data.starts_with(u"dword:")) {
        auto number = ParseHex(data.substr(6), 8);
        if (!number) return std::nullopt;
        std::vector<std::uint8_t> bytes;
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(*number >> shift));
        return RegValue{kRegDword, bytes};
    }
    std::uint32_t type;
    std::size_t listStart;
    if (data.starts_with(u"hex:")) {
        type = kRegBinary;
        listStart = 4;
    } else if (data.starts_with(u"hex(")) {
        std::size_t close = data.find(u"):");
        if (close == std::u16string_view::npos) return std::nullopt;
        auto number = ParseHex(data.substr(4, close - 4), 8);
        if (!number) return std::nullopt;
        type = *number;
        listStart = close + 2;
    } else {
        return std::nullopt;
    }
    std::u16string list(data.substr(listStart));
    while (!list.empty() && list.back() == u'\\') {
        if (next == lines.size()) return std::nullopt;
        list.pop_back();
        list += Trim(lines[next++]);
    }
    auto bytes = ParseHexList(list);
    if (!bytes) return std::nullopt;
    return RegValue{type, std::move(*bytes)};
}

// A hash of text as EqualsIgnoreCase compares it: FNV-1a over the upper-cased units.
std::size_t CaseHash(std::u16string_view text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (char16_t c : text) {
        hash ^= UpperCase(c);
        hash *= 1099511628211ULL;
    }
    return static_cast<std::size_t>(hash);
}

// Where each section and each value name already is, so that merging a big
// store takes one look-up per line instead of a search through all before it.
class Merger {
public:
    // Room for as many sections and names as the text has lines, so that
    // the tables never grow on the way.
    Merger(RegSections& sections, std::size_t lines) : sections_(sections) {
        sectionAt_.reserve(lines);
        valueAt_.reserve(lines);
    }

    // The section of path, the first of that path met, made when new.
    std::size_t Section(std::u16string path) {
        const std::size_t hash = CaseHash(path);
        auto [first, last] = sectionAt_.equal_range(hash);
        for (auto at = first; at != last; ++at) {
            if (EqualsIgnoreCase(sections_[at->second].path, path)) return at->second;
        }
        sectionAt_.emplace(hash, sections_.size());
        sections_.push_back(RegSection{std::move(path), {}});
        return sections_.size() - 1;
    }

    // A repeated name keeps its place and first spelling, and takes the new value.
    void Set(std::size_t section, std::u16string name, RegValue value) {
        std::vector<RegNamedValue>& values = sections_[section].values;
        // One table for the names of every section: most keys hold a value or two.
        const std::size_t hash = CaseHash(name) ^ section * 0x9E3779B97F4A7C15ULL;
        auto [first, last] = valueAt_.equal_range(hash);
        for (auto at = first; at != last; ++at) {
            auto [inSection, index] = at->second;
            if (inSection == section && EqualsIgnoreCase(values[index].name, name)) {
                values[index].value = std::move(value);
                return;
            }
        }
        valueAt_.emplace(hash, std::pair(section, values.size()));
        values.push_back({std::move(name), std::move(value)});
    }

private:
    RegSections& sections_;
    std::unordered_multimap<std::size_t, std::size_t> sectionAt_;
    std::unordered_multimap<std::size_t, std::pair<std::size_t, std::size_t>> valueAt_;
};

// Between quotes, with backslashes and quotes escaped.
void AppendQuoted(std::u16string& out, std::u16string_view text) {
    out.push_back(u'"');
    for (char16_t c : text) {
        if (c == u'\\' || c == u'"') out.push_back(u'\\');
        out.push_back(c);
    }
    out.push_back(u'"');
}

// The text of a string value that can be written as a quoted string.
std::optional<std::u16string> QuotableText(const std::vector<std::uint8_t>& data) {
    if (data.size() % 2 != 0) return std::nullopt;
    std::u16string text =
        DecodeUtf16(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), false);
    if (text.empty() || text.back() != 0) return std::nullopt;
    text.pop_back();
    if (text.find(u'\0') != std::u16string::npos) return std::nullopt;
    if (HasLineBreak(text) || !EncodeUtf8(text)) return std::nullopt;
    return text;
}

void AppendHex(std::u16string& out, std::uint32_t value, int digits) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::size_t start = out.size();
    do {
        out.insert(out.begin() + start, kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (out.size() - start < static_cast<std::size_t>(digits)) {
        out.insert(start, digits - (out.size() - start), u'0');
    }
}

void AppendData(std::u16string& out, const RegValue& value) {
    if (value.type == kRegSz) {
        if (auto text = QuotableText(value.data)) return AppendQuoted(out, *text);
    }
    if (value.type == kRegDword && value.data.size() == 4) {
        const auto& d = value.data;
        out += u"dword:";
        return AppendHex(out, static_cast<std::uint32_t>(d[0] | d[1] << 8 | d[2] << 16) |
                                  static_cast<std::uint32_t>(d[3]) << 24, 8);
    }
    if (value.type == kRegBinary) {
        out += u"hex:";
    } else {
        out += u"hex(";
        AppendHex(out, value.type, 1);
        out += u"):";
    }
    for (std::size_t i = 0; i < value.data.size(); ++i) {
        if (i > 0) out.push_back(u',');
        AppendHex(out, value.data[i], 2);
    }
}

}  // namespace

std::optional<RegSections> ParseRegFile(std::string_view bytes) {
    auto text = DecodeText(bytes);
    if (!text) return std::nullopt;
    std::vector<std::u16string_view> lines = SplitLines(*text);
    if (Trim(lines[0]) != kHeader || IsBlank(lines[0].front())) return std::nullopt;

    RegSections sections;
    Merger merger(sections, lines.size());
    std::optional<std::size_t> current;
    for (std::size_t next = 1; next < lines.size();) {
        std::u16string_view line = Trim(lines[next++]);
        if (line.empty() || line.front() == u';') continue;
        if (line.front() == u'[') {
            auto path = ParseSectionPath(line);
            if (!path) return std::nullopt;
            current = merger.Section(std::move(*path));
            continue;
        }
        if (!current) return std::nullopt;
        std::u16string name;
        std::size_t pos = 0;
        if (line.front() == u'@') {
            pos = 1;
        } else {
            auto quoted = ParseQuoted(line, pos);
            if (!quoted) return std::nullopt;
            name = std::move(*quoted);
        }
        if (pos == line.size() || line[pos] != u'=') return std::nullopt;
        auto value = ParseData(line.substr(pos + 1), lines, next);
        if (!value) return std::nullopt;
        merger.Set(*current, std::move(name), std::move(*value));
    }
    return sections;
}

std::optional<std::string> SerializeRegFile(const RegSections& sections) {
    std::u16string out(kHeader);
    out += u"\r\n\r\n";
    for (const auto& section : sections) {
        if (!IsWritablePath(section.path)) return std::nullopt;
        out += u"[";
        out += kRoot;
        if (!section.path.empty()) out += u"\\" + section.path;
        out += u"]\r\n";
        for (const auto& [name, value] : section.values) {
            if (HasLineBreak(name)) return std::nullopt;
            if (name.empty()) {
                out += u"@";
            } else {
                AppendQuoted(out, name);
            }
            out += u"=";
            AppendData(out, value);
            out += u"\r\n";
        }
        out += u"\r\n";
    }
    return EncodeUtf8(out);
}

}  // namespace platform
