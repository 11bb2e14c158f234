/*
 * Builds the errors of the platform layer and checks what they carry beside their text: a system
 * code, a path and a class. The first test makes one through each factory function it lists and
 * compares the four values. The second wraps a caught error in a new one, as a batch does when it
 * reports what ended it, and checks which values pass across. The tests share no state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "platform/error.h"

using platform::Error;

// What callers tell failures apart by: the code and the path beside a message
// that reads as it always has.
TEST(Error, CarriesTheCodeAndThePathBesideTheMessage) {
    // Message and code do not always tell the same: code 5 has words of its own where code 32
    // shows as a number, and a read error's message leaves out the file, so there the path alone
    // says which one it was.
    struct Case {
        Error error;
        std::string message;
        unsigned code;
        std::u16string path;
        platform::ErrorClass errorClass;
    } cases[] = {
        {platform::IoError(32, u"C:\\b\\log.txt"), "I/O error 32", 32, u"C:\\b\\log.txt", platform::ErrorClass::kIo},
        {platform::IoError(5), "File access denied", 5, u"", platform::ErrorClass::kIo},
        {platform::FileOpenError(u"C:\\a.xml", 2),
         "Cannot open file \"C:\\a.xml\". The system cannot find the file specified", 2, u"C:\\a.xml",
         platform::ErrorClass::kFileOpen},
        {platform::FileCreateError(u"C:\\a.xml", 112),
         "Cannot create file \"C:\\a.xml\". There is not enough space on the disk", 112, u"C:\\a.xml",
         platform::ErrorClass::kFileCreate},
        {platform::FileReadError(u"C:\\a.xml", 1117), "Stream read error", 1117, u"C:\\a.xml",
         platform::ErrorClass::kStreamRead},
        {platform::FileWriteError(u"C:\\a.xml", 112), "Stream write error", 112, u"C:\\a.xml",
         platform::ErrorClass::kStreamWrite},
        {platform::NoMappingError(),
         "No mapping for the Unicode character exists in the target multi-byte code page", 1113, u"",
         platform::ErrorClass::kNoMapping},
        {platform::DateEncodeError(), "Invalid argument to date encode", 0, u"", platform::ErrorClass::kDateEncode},
    };
    for (const Case& c : cases) {
        // what() is a char pointer; the std::string on the other side makes this a comparison of
        // text, not of addresses.
        EXPECT_EQ(c.error.what(), c.message);
        EXPECT_EQ(c.error.code(), c.code) << c.message;
        EXPECT_TRUE(c.error.path() == c.path) << c.message;
        EXPECT_EQ(c.error.errorClass(), c.errorClass) << c.message;
    }
}

// An error raised again under a message of its own, as a batch reports what
// ended it, still says what the system said.
TEST(Error, RaisedAgainKeepsTheCodeAndPathOfTheOneCaught) {
    const std::u16string prefix = u"Error ProcesaArchs: ";
    const Error caught = platform::FileCreateError(u"C:\\a.xml", 32);
    // The first argument is the whole new message. The caught error gives only its code, path and
    // class, so its text has to be put in through MessageOf.
    const Error again(prefix + platform::MessageOf(caught), caught);
    EXPECT_TRUE(again.message() == prefix + caught.message());
    EXPECT_EQ(again.code(), 32u);
    EXPECT_TRUE(again.path() == u"C:\\a.xml");
    EXPECT_EQ(again.errorClass(), platform::ErrorClass::kFileCreate);

    // Not ours: the message, and no code.
    const Error fromOther(prefix + platform::MessageOf(std::bad_alloc()), std::bad_alloc());
    EXPECT_STREQ(fromOther.what(), "Error ProcesaArchs: Out of memory");
    EXPECT_EQ(fromOther.code(), 0u);
    EXPECT_TRUE(fromOther.path().empty());
    EXPECT_EQ(fromOther.errorClass(), platform::ErrorClass::kOther);
}
