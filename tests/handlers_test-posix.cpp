#include <filesystem>

#include "tests/handlers_test.h"

namespace fs = std::filesystem;

// The stand-in's drive C is this test's own, so its root can be walked.
TEST_F(HandlersTest, AnEmptyFolderNameIsTheRootOfTheCurrentDrive) {
    WriteFile(DriveC() / "a.xml", kRepairable);
    fs::create_directories(DriveC() / "dentro");
    fs::current_path(DriveC() / "dentro");
    app::ZURuziRadira& window = Open();
    window_.edDir = u"";
    window.Click(app::Button::kButton1);
    std::vector<std::string> lines = Lines();
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"xsi:schemalocation Aplicado a \\a.xml",
                                        "Se verificaron o corrigieron 1 de 1 archivos de la carpeta "}));
    EXPECT_EQ(ReadFile(DriveC() / "a.xml"), kRepaired);
}
