#pragma once

// The registry tests of every backend.
#include <gtest/gtest.h>

#include <string>

#include "support/registry_store.h"

inline const std::u16string kDefaultDir = u"C:\\inetpub\\wwwroot\\rudodoro\\bitacora\\";

// What a start without the right to write leaves: both modes 1, the default
// log folder, every write refused, and no error on the way. That nothing was
// stored is the caller's to check, where its backend keeps the registry.
inline void ExpectAStartWithoutWriteRights() {
    EXPECT_NO_THROW(support::IniciaModosReg());
    EXPECT_EQ(support::ModoRegLee, 1);
    EXPECT_EQ(support::ModoRegEscribe, 1);
    std::u16string dir;
    EXPECT_NO_THROW(dir = support::LeeDirBitacora());
    EXPECT_EQ(dir, kDefaultDir);
    EXPECT_FALSE(support::EscribeRegStr32(u"tulvo", u"x", u"1"));
    EXPECT_FALSE(support::EscribeRegStr64(u"tulvo", u"x", u"1"));
}
