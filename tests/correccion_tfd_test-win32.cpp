#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/activity_log.h"
#include "app/correccion_tfd.h"
#include "platform/error.h"
#include "tests/scratch.h"
#include "tests/stamp_texts.h"

// Another program that writes the file and lets others only read it.
std::shared_ptr<void> HoldForWriting(const std::filesystem::path& path) {
    HANDLE other = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (other == INVALID_HANDLE_VALUE) return nullptr;
    return std::shared_ptr<void>(other, ::CloseHandle);
}

using OtherAnsiCodePage = ScratchTest;

// Under another code page than Windows-1252 a file without a mark must still
// come back as it was, but for the insertion; one the code page cannot carry
// whole is refused untouched instead.
TEST_F(OtherAnsiCodePage, AMarklessInvoiceIsRepairedByteForByteOrRefused) {
    if (::GetACP() == 1252) GTEST_SKIP() << "code page 1252";
    std::string high;
    for (int b = 0x80; b <= 0xFF; ++b) high.push_back(static_cast<char>(b));
    const std::string name = "<Emisor Nombre=\"" + high + "\"/>";
    const std::string repaired = kOpening + " " + kAttribute + " " + kUuid;
    struct Case {
        const char* name;
        std::string before, after;
        bool mayRefuse;
    } cases[] = {
        {"ascii", Invoice(kOpening + kUuid), Invoice(repaired), false},
        {"every byte past ascii before the stamp", Invoice(name + kOpening + kUuid), Invoice(name + repaired), true},
        {"every byte past ascii after the stamp", Invoice(kOpening + kUuid + name), Invoice(repaired + name), true},
    };
    const std::u16string afn = C(u"a.xml");
    for (const Case& c : cases) {
        WriteFile(Host(afn), c.before);
        app::ActivityLog log;
        app::CorreccionTfd correccion(log);
        try {
            EXPECT_TRUE(correccion.Correccion1803(afn)) << c.name;
            EXPECT_EQ(ReadFile(Host(afn)), c.after) << c.name;
        } catch (const platform::Error& e) {
            EXPECT_TRUE(c.mayRefuse) << c.name << ": " << e.what();
            EXPECT_STREQ(e.what(), "No mapping for the Unicode character exists in the target multi-byte code page")
                << c.name;
            EXPECT_EQ(ReadFile(Host(afn)), c.before) << c.name;
        }
    }
}
