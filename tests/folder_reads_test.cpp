// Files read through a held folder, ahead of their turn or at it, come as a
// read of their own at their turn finds them.
#include "tests/folder_reads_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>

#include "platform/append_file.h"
#include "platform/error.h"
#include "platform/number_text.h"
#include "platform/whole_file.h"
#include "tests/text_list_test.h"

namespace fs = std::filesystem;
using platform::FolderReads;

std::vector<std::u16string> FolderReadsTest::MakeFiles(const std::u16string& folder, int count) {
    std::vector<std::u16string> names;
    for (int i = 0; i < count; ++i) {
        const std::u16string number = platform::DecimalText(i);
        names.push_back(u"n" + std::u16string(2 - std::min<std::size_t>(2, number.size()), u'0') + number + u".xml");
        WriteFile(Host(folder + u"\\" + names.back()), "contenido " + Utf8(names.back()) + std::string(i * 97, 'x'));
    }
    return names;
}

FolderReadsTest::Held::Held(const std::u16string& folder, const std::vector<std::u16string>& names)
    : folder(walk, folder) {
    this->folder.List(u"*.*", false);
    for (const std::u16string& name : names) {
        std::uint32_t i = 0;
        while (i < this->folder.Count() && this->folder.Name(i) != name) ++i;
        EXPECT_LT(i, this->folder.Count()) << Utf8(name);
        files.push_back(i);
    }
}

std::string FolderReadsTest::Told(const platform::FileRead& read) {
    std::string told = read.lastWrite ? std::to_string(read.lastWrite->time_since_epoch().count()) : "no time";
    if (read.error) return told + " error " + ErrorOf([&] { std::rethrow_exception(read.error); });
    for (std::uint64_t part : read.version.parts) told += " " + std::to_string(part);
    return told + " bytes " + read.bytes;
}

void FolderReadsTest::ExpectEachAsNow(FolderReads& reads, const std::u16string& folder,
                                      const std::vector<std::u16string>& names, std::size_t from,
                                      std::uint64_t visible, bool passing) {
    for (std::size_t i = from; i < names.size(); ++i) {
        if (passing && (i - from) % 3 == 1) {
            reads.Pass();
            continue;
        }
        const std::string expected = Told(platform::ReadFileOnce(folder + u"\\" + names[i]));
        EXPECT_EQ(Told(reads.Next(visible)), expected) << Utf8(names[i]);
    }
}

// More files than are read at once, and among them an empty one, one too big
// to be read ahead, one another writer holds and one gone since the listing.
TEST_F(FolderReadsTest, EveryFileComesAsItsOwnReadFindsIt) {
    const std::u16string mes = C(u"mes");
    std::vector<std::u16string> names = MakeFiles(mes, 70);
    WriteFile(Host(mes + u"\\" + names[3]), "");
    WriteFile(Host(mes + u"\\" + names[40]), std::string(5 << 20, 'g'));
    const Held held(mes, names);
    fs::remove(Host(mes + u"\\" + names[41]));
    platform::AppendFile writer(mes + u"\\" + names[42]);
    for (bool passing : {false, true}) {
        FolderReads reads(held.folder, held.files);
        ExpectEachAsNow(reads, mes, names, 0, 0, passing);
    }
    EXPECT_NE(Told(platform::ReadFileOnce(mes + u"\\" + names[42])).find(" error Cannot open file"), std::string::npos);
}

// A file handed over is the check's to rewrite: nothing of the read holds it
// any more (its close may come after its read), however far ahead the others
// are read.
TEST_F(FolderReadsTest, AFileHandedOverIsNotHeldByItsRead) {
    const std::u16string mes = C(u"mes");
    const std::vector<std::u16string> names = MakeFiles(mes, 100);
    const Held held(mes, names);
    FolderReads reads(held.folder, held.files);
    for (const std::u16string& name : names) {
        const platform::FileRead read = reads.Next(0);
        EXPECT_EQ(ErrorOf([&] { platform::RewriteWholeFile(mes + u"\\" + name, "nuevo", std::nullopt, read.version); }),
                  "")
            << Utf8(name);
    }
}

// Once the batch did something others may see, whatever they did to a file
// since shows at its turn, whether it was read ahead or not.
TEST_F(FolderReadsTest, AFileChangedOnceTheBatchWasSeenComesAsItIsThen) {
    const std::u16string mes = C(u"mes");
    std::vector<std::u16string> names = MakeFiles(mes, 70);
    const Held listed(mes, names);
    FolderReads reads(listed.folder, listed.files);
    ExpectEachAsNow(reads, mes, std::vector<std::u16string>(names.begin(), names.begin() + 1));
    WriteFile(Host(mes + u"\\" + names[1]), "otro contenido, mas largo que el primero");
    fs::remove(Host(mes + u"\\" + names[2]));
    WriteFile(Host(mes + u"\\" + names[40]), "");
    auto held = std::make_unique<platform::AppendFile>(mes + u"\\" + names[5]);
    ExpectEachAsNow(reads, mes, std::vector<std::u16string>(names.begin(), names.begin() + 6), 1, 1);
    held.reset();
    ExpectEachAsNow(reads, mes, names, 6, 2);
}
