/*
 * Checks the Spanish advice given for an error, chosen by the error's class and code. A table goes
 * through the pairs that must have a sentence of their own, and the other tests cover the fall
 * back to the general sentence and the form that takes an exception instead of a class and a code.
 * Sentence and kGeneral serve the first two tests: one turns the advice into UTF-8, the other is
 * the general sentence the results are compared with.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "app/explicacion.h"
#include "platform/error.h"
#include "platform/unicode.h"

using platform::ErrorClass;

namespace {

std::string Sentence(ErrorClass errorClass, unsigned code) {
    return platform::ToUtf8Lossy(app::Explicacion(errorClass, code));
}

// Taken from the program, not spelled out here, so the comparisons below still hold when the
// general sentence is reworded.
const std::string kGeneral = Sentence(ErrorClass::kOther, 0);

}  // namespace

// Each error an office can meet at the end of a batch has a sentence of its
// own, which names what happened: the words checked are the ones that tell
// one case from another.
TEST(Explicacion, EveryErrorThatCanEndABatchHasItsOwnSentence) {
    // The class matters as much as the code. Code 2 is a file gone since the listing for
    // kFileOpen, a file gone before saving for kFileCreate, the log's folder for kIo, and a plain
    // missing file for kOther.
    struct Case {
        ErrorClass errorClass;
        unsigned code;
        const char* says;
    } cases[] = {
        {ErrorClass::kFileOpen, 2, "desaparecio entre la lista de la carpeta y su lectura"},
        {ErrorClass::kFileOpen, 3, "desaparecio entre la lista de la carpeta y su lectura"},
        {ErrorClass::kFileOpen, 267, "hay ahora una carpeta"},
        {ErrorClass::kFileCreate, 2, "desaparecio antes de guardar"},
        {ErrorClass::kIo, 3, "carpeta de la bitacora"},
        {ErrorClass::kIo, 2, "carpeta de la bitacora"},
        {ErrorClass::kOther, 2, "No se encontro el archivo"},
        {ErrorClass::kOther, 3, "No existe la carpeta"},
        {ErrorClass::kIo, 4, "demasiados archivos abiertos"},
        {ErrorClass::kIo, 5, "permiso"},
        {ErrorClass::kFileCreate, 5, "solo lectura"},
        {ErrorClass::kFileOpen, 32, "Otro programa tiene abierto"},
        {ErrorClass::kFileCreate, 33, "bloqueada"},
        {ErrorClass::kStreamWrite, 112, "El disco se lleno"},
        {ErrorClass::kFileCreate, 112, "El disco se lleno"},
        {ErrorClass::kOther, 123, "caracteres que Windows no acepta"},
        {ErrorClass::kIo, 206, "demasiado larga"},
        {ErrorClass::kOther, 267, "donde debe haber una carpeta"},
        {ErrorClass::kNoMapping, 1113, "codificacion"},
        {ErrorClass::kDateEncode, 0, "anterior a 1980"},
        {ErrorClass::kRegistry, 0, "registro de Windows"},
        {ErrorClass::kOther, 8, "sin memoria"},
        {ErrorClass::kStreamRead, 1117, "El disco no respondio"},
        {ErrorClass::kOther, 31, "El disco no respondio"},
        {ErrorClass::kIo, 21, "no esta lista"},
        {ErrorClass::kIo, 53, "red"},
        {ErrorClass::kFileCreate, 80, "archivo temporal"},
        {ErrorClass::kFileOpen, 223, "demasiado grande"},
        {ErrorClass::kOther, 1921, "enlace"},
    };
    for (const Case& c : cases) {
        const std::string sentence = Sentence(c.errorClass, c.code);
        EXPECT_NE(sentence.find(c.says), std::string::npos) << c.code << ": " << sentence;
        // Finding the words is not enough: the general sentence might contain them too, and then a
        // lost case would go unnoticed.
        EXPECT_NE(sentence, kGeneral) << c.code;
        EXPECT_TRUE(sentence.ends_with(".")) << c.code;
        // Spanish as the program writes it: without accents.
        for (char byte : sentence) EXPECT_GE(static_cast<signed char>(byte), 0) << c.code << ": " << sentence;
    }
}

TEST(Explicacion, AnErrorWithoutASentenceOfItsOwnGetsTheGeneralOne) {
    EXPECT_NE(kGeneral.find("vuelva a ejecutar"), std::string::npos) << kGeneral;
    // A class that has sentences for some codes still falls back for the others: 87 under
    // kFileOpen gets the general one, while 2, 3, 32, 223 and 267 do not.
    EXPECT_EQ(Sentence(ErrorClass::kFileOpen, 87), kGeneral);
    EXPECT_EQ(Sentence(ErrorClass::kDateEncode, 0), Sentence(ErrorClass::kDateEncode, 5));  // the class decides
    // An error made from a message alone names no class and no code, so it ends where kOther with
    // 0 does.
    EXPECT_EQ(platform::ToUtf8Lossy(app::Explicacion(platform::Error(u"La linea no quedo en la bitacora"))), kGeneral);
    EXPECT_EQ(platform::ToUtf8Lossy(app::Explicacion(std::runtime_error("otro"))), kGeneral);
}

// The error itself is asked by what it carries, also raised again under the
// walker's message.
TEST(Explicacion, AnErrorIsToldByItsClassAndCodeNotByItsMessage) {
    const platform::Error gone = platform::FileOpenError(u"C:\\f\\a.xml", platform::kErrorFileNotFound);
    const platform::Error again(u"Error ProcesaArchs: " + gone.message(), gone);
    EXPECT_EQ(app::Explicacion(again), app::Explicacion(ErrorClass::kFileOpen, platform::kErrorFileNotFound));
    EXPECT_EQ(app::Explicacion(platform::DateEncodeError()), app::Explicacion(ErrorClass::kDateEncode, 0));
    // These are the very words of DateEncodeError, but on an error without its class: if the text
    // were read, this would get the date sentence instead of the general one.
    EXPECT_EQ(app::Explicacion(platform::Error(u"Invalid argument to date encode")),
              app::Explicacion(ErrorClass::kOther, 0));
    // bad_alloc is no platform error and has no code to ask for; it is told as code 8, the pair
    // the table above expects to say "sin memoria".
    EXPECT_EQ(app::Explicacion(std::bad_alloc()), app::Explicacion(ErrorClass::kOther, 8));
}
