/*
 * Turns a failure into one Spanish sentence for the person running the batch. An exception is
 * first reduced to an error class and a system code; the class is asked first, since it tells
 * whether an invoice, the log or the registry was involved, then the code alone, and last comes a
 * general sentence. Both lookups return a null pointer when they have no sentence, and that is
 * what passes the search on. No state is kept, so calls may come in any order.
 */
#include "app/explicacion.h"

#include <new>

namespace app {

namespace {

using platform::ErrorClass;

// The system codes the layer ends a batch with beside the ones error.h names.
enum : unsigned {
    // These share one switch with the platform codes in ByCode, so a value added here that equals
    // one of those would not compile as a second case.
    kNotEnoughMemory = 8,
    kOutOfMemory = 14,
    kInvalidDrive = 15,
    kWriteProtect = 19,
    kNotReady = 21,
    kGenFailure = 31,
    kHandleDiskFull = 39,
    kBadNetPath = 53,
    kNetNameDeleted = 64,
    kBadNetName = 67,
    kFileExists = 80,
    kFileTooLarge = 223,
    kIoDevice = 1117,
    kCantResolveFilename = 1921,
};

// Names no cause, as it serves both codes without a sentence and exceptions of an unknown type.
constexpr char16_t kGeneral[] =
    u"El lote se detuvo por este error: revise el archivo o la carpeta que se indica y vuelva a ejecutar; si se "
    u"repite, avise a soporte tecnico.";

// Where the same code means something else for the invoice read or saved and
// for the log appended to.
const char16_t* ByClass(ErrorClass errorClass, unsigned code) {
    const bool missing = code == platform::kErrorFileNotFound || code == platform::kErrorPathNotFound;
    switch (errorClass) {
        // The code is not looked at: every failure of this class gets the date sentence, so ByCode
        // is never reached for it.
        case ErrorClass::kDateEncode:
            return u"La fecha de modificacion de la factura es anterior a 1980 o no es una fecha valida, y el programa "
                   u"no podria conservarla: pida a soporte tecnico que le ponga al archivo una fecha correcta y vuelva "
                   u"a ejecutar.";
        case ErrorClass::kRegistry:
            return u"La configuracion del programa en el registro de Windows no se pudo leer o guardar: pida a soporte "
                   u"tecnico que revise el valor que se indica y vuelva a ejecutar.";
        case ErrorClass::kFileOpen:
            if (missing) {
                return u"La factura desaparecio entre la lista de la carpeta y su lectura (otro programa la movio o la "
                       u"borro): basta con volver a ejecutar.";
            }
            // Told here because ByCode reads the same code the other way round, as a file standing
            // where a folder should be.
            if (code == platform::kErrorDirectory) {
                return u"En lugar de la factura hay ahora una carpeta con su nombre (otro programa la cambio entre la "
                       u"lista de la carpeta y su lectura): basta con volver a ejecutar.";
            }
            // Null sends the code on to ByCode: an invoice held open by another program gets the
            // sharing sentence there, which needs no class.
            return nullptr;
        case ErrorClass::kFileCreate:
            if (missing) {
                return u"La factura desaparecio antes de guardar su correccion (otro programa la movio o la borro): "
                       u"basta con volver a ejecutar.";
            }
            return nullptr;
        // Something missing under this class is told as the log's folder, so using kIo for a
        // missing file of another kind would show the wrong advice.
        case ErrorClass::kIo:
            if (missing) {
                return u"No se pudo crear la carpeta de la bitacora, o su unidad no existe: pida a soporte tecnico que "
                       u"revise la carpeta DirBitacora del registro, o que la cree con permiso de escritura, y vuelva "
                       u"a ejecutar.";
            }
            return nullptr;
        default: return nullptr;
    }
}

// Reached only when ByClass had no sentence. Codes that call for the same action share one, and a
// code in no case gives null.
const char16_t* ByCode(unsigned code) {
    switch (code) {
        case platform::kErrorFileNotFound:
            return u"No se encontro el archivo que se indica (otro programa lo movio o lo borro): revise que exista y "
                   u"vuelva a ejecutar.";
        case platform::kErrorPathNotFound:
            return u"No existe la carpeta de la ruta que se indica: revise la ruta, o que la unidad este conectada, y "
                   u"vuelva a ejecutar.";
        case platform::kErrorTooManyOpenFiles:
            return u"Windows tiene demasiados archivos abiertos: cierre otros programas, o reinicie el equipo, y "
                   u"vuelva a ejecutar.";
        case platform::kErrorAccessDenied:
            return u"Windows no dio permiso sobre el archivo o la carpeta que se indica (puede ser de solo lectura, "
                   u"oculto o de sistema): quitele ese atributo o pida permiso a soporte tecnico, y vuelva a ejecutar.";
        case platform::kErrorSharingViolation:
            return u"Otro programa tiene abierto el archivo que se indica: cierrelo en ese programa y vuelva a "
                   u"ejecutar.";
        case platform::kErrorLockViolation:
            return u"Otro programa tiene bloqueada una parte del archivo que se indica: cierrelo en ese programa y "
                   u"vuelva a ejecutar.";
        case platform::kErrorDiskFull:
        case kHandleDiskFull:
            return u"El disco se lleno: libere espacio en esa unidad y vuelva a ejecutar; la factura que se estaba "
                   u"guardando quedo como estaba.";
        case platform::kErrorInvalidName:
            return u"El nombre de la carpeta o del archivo tiene caracteres que Windows no acepta: revise la ruta "
                   u"escrita y vuelva a ejecutar.";
        case platform::kErrorFilenameTooLong:
            return u"La ruta es demasiado larga para Windows: use una carpeta con un nombre mas corto, o mas cerca de "
                   u"la raiz de la unidad, y vuelva a ejecutar.";
        case platform::kErrorDirectory:
            return u"La ruta nombra un archivo donde debe haber una carpeta: revise la ruta y vuelva a ejecutar.";
        case platform::kErrorNoUnicodeTranslation:
            return u"La factura tiene caracteres que no se pueden leer ni guardar en su codificacion sin perder datos: "
                   u"pida a quien la emitio una copia correcta, pongala en lugar de esta y vuelva a ejecutar.";
        // A std::bad_alloc arrives here too, since Explicacion gives it the first of these codes.
        case kNotEnoughMemory:
        case kOutOfMemory:
            return u"La computadora se quedo sin memoria: cierre otros programas y vuelva a ejecutar.";
        case kInvalidDrive:
        case kNotReady:
            return u"La unidad de la ruta no existe o no esta lista: conectela, o revise la letra de la unidad, y "
                   u"vuelva a ejecutar.";
        case kWriteProtect:
            return u"La unidad esta protegida contra escritura: quite la proteccion o copie las facturas a otra "
                   u"unidad, y vuelva a ejecutar.";
        case kGenFailure:
        case kIoDevice:
            return u"El disco no respondio al leer o escribir: revise la unidad o su conexion y vuelva a ejecutar; si "
                   u"se repite, avise a soporte tecnico.";
        case kBadNetPath:
        case kNetNameDeleted:
        case kBadNetName:
            return u"La carpeta de red no responde: revise la conexion con el servidor y vuelva a ejecutar.";
        case kFileExists:
            return u"Ya existia un archivo temporal del programa junto a la factura: vuelva a ejecutar; si se repite, "
                   u"avise a soporte tecnico.";
        case kFileTooLarge:
            return u"La factura es demasiado grande para leerla completa: revise que el archivo sea de verdad una "
                   u"factura y vuelva a ejecutar.";
        case kCantResolveFilename:
            return u"Un enlace de la ruta lleva a si mismo o a otro enlace sin fin: pida a soporte tecnico que lo "
                   u"revise y vuelva a ejecutar.";
        default: return nullptr;
    }
}

}  // namespace

// The order matters: kFileOpen with a file not found stops at ByClass and says to run again, while
// the same code under a class with no case goes on to ByCode, which says to check that the file
// exists. Asked the other way round, ByCode would answer first and the invoice's own sentence
// would never show.
std::u16string Explicacion(ErrorClass errorClass, unsigned code) {
    if (const char16_t* sentence = ByClass(errorClass, code)) return sentence;
    if (const char16_t* sentence = ByCode(code)) return sentence;
    return kGeneral;
}

// The real type is found with dynamic_cast, so the error must come as the object caught by
// reference; a copy sliced to std::exception matches neither cast and gets the general sentence.
std::u16string Explicacion(const std::exception& error) {
    if (const auto* ours = dynamic_cast<const platform::Error*>(&error)) {
        return Explicacion(ours->errorClass(), ours->code());
    }
    // A bad_alloc carries no system code, so it borrows kNotEnoughMemory; kOther has no case in
    // ByClass, which leaves the code to decide.
    if (dynamic_cast<const std::bad_alloc*>(&error)) return Explicacion(ErrorClass::kOther, kNotEnoughMemory);
    return kGeneral;
}

}  // namespace app
