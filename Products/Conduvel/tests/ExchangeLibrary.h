/*
 * Loads the bundle once and keeps its functions as typed pointers that tests call as members. One
 * macro list is expanded twice, to declare the pointers and to look up their names, so the two
 * cannot drift apart. Load counts the names it finds, and the fixture's SetUp stops a test unless
 * the library opened and all 19 were bound. It then attaches, and TearDown detaches again.
 */
#pragma once
// The built bundle, loaded with dlopen as a client loads it, with its 19
// functions bound by name.

#include "Conduvel2.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace ExchangeTest {

struct Library
{
// The type is taken from the header's declaration, so a changed signature there changes the
// pointer too.
#define CDVL_FUNCTION(name) decltype(&::name) name = nullptr;
#define CDVL_FUNCTIONS                                                                                            \
    CDVL_FUNCTION(CDVL_Attach)                                                                                    \
    CDVL_FUNCTION(CDVL_Detach)                                                                                    \
    CDVL_FUNCTION(CDVL_CreateConsumer)                                                                            \
    CDVL_FUNCTION(CDVL_CreateProducer)                                                                            \
    CDVL_FUNCTION(CDVL_DestroyConsumer)                                                                           \
    CDVL_FUNCTION(CDVL_DestroyProducer)                                                                           \
    CDVL_FUNCTION(CDVL_SetBlockSize)                                                                              \
    CDVL_FUNCTION(CDVL_CountConnections)                                                                          \
    CDVL_FUNCTION(CDVL_ResyncConsumers)                                                                           \
    CDVL_FUNCTION(CDVL_SetName)                                                                                   \
    CDVL_FUNCTION(CDVL_GetName)                                                                                   \
    CDVL_FUNCTION(CDVL_GetConnectedProducer)                                                                      \
    CDVL_FUNCTION(CDVL_ConnectConsumerToProducer)                                                                 \
    CDVL_FUNCTION(CDVL_DisconnectConsumerFromProducer)                                                            \
    CDVL_FUNCTION(CDVL_GetProducerByName)                                                                         \
    CDVL_FUNCTION(CDVL_GetProducerCount)                                                                          \
    CDVL_FUNCTION(CDVL_GetProducerByIndex)                                                                        \
    CDVL_FUNCTION(CDVL_PushSamples)                                                                               \
    CDVL_FUNCTION(CDVL_PullSamples)
    CDVL_FUNCTIONS
#undef CDVL_FUNCTION

    void* handle = nullptr;
    int bound = 0;
};

// Loaded once per process; every function bound or the test fails.
inline const Library& Load()
{
    // A function-local static is initialised once, even with several threads, and the library is
    // not closed again, so the pointers stay usable for later tests.
    static const Library library = [] {
        Library l;
        // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_LOCAL
        // keeps the bundle's symbols from being used to resolve libraries loaded later.
        l.handle = dlopen(CONDUVEL2_BINARY, RTLD_NOW | RTLD_LOCAL);
        // Returned with null pointers and bound at 0; SetUp reports it.
        if (!l.handle)
            return l;
#define CDVL_FUNCTION(name)                                                                                       \
    l.name = reinterpret_cast<decltype(l.name)>(dlsym(l.handle, #name));                                          \
    if (l.name) ++l.bound;
        CDVL_FUNCTIONS
#undef CDVL_FUNCTION
        return l;
    }();
    return library;
}

// One attach for the test's length: every test starts with a fresh registry.
class LibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(lib.handle, nullptr) << dlerror();
        ASSERT_EQ(lib.bound, 19);
        registry = lib.CDVL_Attach();
        ASSERT_NE(registry, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when CDVL_Detach may be a null pointer;
        // registry is still null then.
        if (registry) lib.CDVL_Detach();
    }

    const Library& lib = Load();
    // A test that attaches again puts the new handle here, since TearDown looks at it.
    void* registry = nullptr;
};

} // namespace ExchangeTest
