#pragma once

#include <filesystem>

#include "tests/driven_wait.h"
#include "tests/scratch.h"

class LogWriterTest : public ScratchTest {
protected:
    static std::filesystem::path Fatal() { return Host(u"c:\\fatalerr.txt"); }
};
