/*
 * Loads the library's executable from its bundle, looks its functions up by name and holds the
 * handles that the producer and consumer clients work with. ConnectToCDVL goes through fixed
 * stages: locate the bundle, check and load the executable, attach, bind the rest. Each stage that
 * fails writes its own error text and returns false. DisconnectFromCDVL runs the other way and
 * resets the function table, so the null checks in the wrappers hold again afterwards.
 */
#include "ConduvelUser.h"

#include "ApplicationFolders.h"
#include "Conduvel2.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <type_traits>

using VFoundation::SString;

namespace {

// Our pointer types are the library's own.
#define CDVL_SAME_TYPE(name) \
    static_assert(std::is_same_v<decltype(ConduvelUserFunctionsProbe::Functions::name), decltype(&::name)>, #name);

// Text beyond 1023 characters is cut off, since snprintf keeps the last place for the terminator.
SString Formatted(const char* format, const char* argument)
{
    char text[1024];
    std::snprintf(text, sizeof(text), format, argument);
    return SString(text);
}

// Owned by root or by us, and writable by nobody else: a library another
// account could swap runs as us in the host otherwise.
bool IsTrusted(const std::string& path, bool folder)
{
    // A path that cannot be read counts as a refusal. Mode 0664 fails on the group write bit, 0644
    // passes the last test.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return false;
    if (st.st_uid != 0 && st.st_uid != geteuid()) return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// "<dir>/Name.bundle" -> "Name"
std::string ExecutableName(const std::string& bundle)
{
    // "/a/Conduvel2.bundle/" gives "Conduvel2": trailing slashes go first, or the part after the
    // last slash would be empty. A dot in first place is kept, so the name never becomes empty
    // through it.
    std::string name = bundle;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

} // namespace

// Functions is protected in the base; deriving makes it reachable for the type checks at the end.
struct ConduvelUserFunctionsProbe : ConduvelUser
{
    using ConduvelUser::Functions;
};

ConduvelUser::ConduvelUser() = default;

ConduvelUser::~ConduvelUser()
{
    ConduvelUser::DisconnectFromCDVL();
}

SString ConduvelUser::GetConduvelLibraryPath()
{
    return VFoundation::ApplicationFolders::GetSystemApplicationSupportFolder() + "/Vendrasil/Conduvel/Conduvel2.bundle";
}

void ConduvelUser::ForwardCallback(void* user, int32_t code)
{
    if (user) static_cast<ConduvelUser*>(user)->Callback(code);
}

bool ConduvelUser::ConnectToCDVL(const SString& path)
{
    // A virtual call: on a derived client it also destroys the old producer or consumer before the
    // new attach.
    if (m_registry) DisconnectFromCDVL();
    m_errorText = SString();
    const std::string bundle(path.CString());

    struct stat st {};
    // Tested apart from the load so that a wrong path gets its own message.
    if (bundle.empty() || stat(bundle.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    {
        m_errorText = Formatted("Failed to locate bundle at path %s", path.CString());
        return false;
    }

    if (!m_library)
    {
        const std::string contents = bundle + "/Contents";
        const std::string folder = contents + "/x86_64-linux";
        const std::string executable = folder + "/" + ExecutableName(bundle) + ".so";
        // Each level below the bundle is checked as well, because write access to a folder is
        // enough to replace what it contains.
        const bool trusted = IsTrusted(bundle, true) && IsTrusted(contents, true) && IsTrusted(folder, true) &&
                             IsTrusted(executable, false);
        if (trusted)
        {
            // Another instance loaded it: NOLOAD hands out one more reference.
            m_library = dlopen(executable.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
            if (!m_library) m_library = dlopen(executable.c_str(), RTLD_NOW | RTLD_LOCAL);
        }
        if (!m_library)
        {
            m_errorText = Formatted("Failed to load executable at path %s", path.CString());
            return false;
        }
    }

    // Starts from all null, so no pointer of an earlier connect survives a binding that stops
    // halfway.
    m_cdvl = Functions();
    // Looked up ahead of the others because the attach decides whether binding them makes sense.
    m_cdvl.CDVL_Attach = reinterpret_cast<decltype(m_cdvl.CDVL_Attach)>(dlsym(m_library, "CDVL_Attach"));
    if (!m_cdvl.CDVL_Attach)
    {
        m_errorText = Formatted("Failed to link to Cdvl function %s", "CDVL_Attach");
        return false;
    }
    m_registry = m_cdvl.CDVL_Attach();
    if (!m_registry)
    {
        m_errorText = SString("Failed to get internal Cdvl instance");
        return false;
    }

    // In this order; the first missing one stops the binding.
    bool bound = true;
    // Once bound is false the remaining calls return at once. Their pointers stay null and the
    // error text keeps naming the first missing function.
    const auto bind = [this, &bound](auto& pointer, const char* name) {
        if (!bound) return;
        if (!m_library)
        {
            m_errorText = Formatted("No library when connecting function %s", name);
            bound = false;
            return;
        }
        pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(dlsym(m_library, name));
        if (pointer) return;
        m_errorText = Formatted("Failed to link to Cdvl function %s", name);
        bound = false;
    };
#define CDVL_BIND(name) bind(m_cdvl.name, #name);
    CDVL_BIND(CDVL_Detach)
    CDVL_BIND(CDVL_CreateConsumer)
    CDVL_BIND(CDVL_CreateProducer)
    CDVL_BIND(CDVL_DestroyConsumer)
    CDVL_BIND(CDVL_DestroyProducer)
    CDVL_BIND(CDVL_SetBlockSize)
    CDVL_BIND(CDVL_CountConnections)
    CDVL_BIND(CDVL_ResyncConsumers)
    CDVL_BIND(CDVL_SetName)
    CDVL_BIND(CDVL_GetName)
    CDVL_BIND(CDVL_GetConnectedProducer)
    CDVL_BIND(CDVL_ConnectConsumerToProducer)
    CDVL_BIND(CDVL_DisconnectConsumerFromProducer)
    CDVL_BIND(CDVL_GetProducerByName)
    CDVL_BIND(CDVL_GetProducerCount)
    CDVL_BIND(CDVL_GetProducerByIndex)
    CDVL_BIND(CDVL_PushSamples)
    CDVL_BIND(CDVL_PullSamples)
#undef CDVL_BIND
    return bound;
}

void ConduvelUser::DisconnectFromCDVL()
{
    if (!m_registry) return;
    // Detach runs while the executable is still loaded. The table is reset before dlclose, as its
    // pointers lead into that code.
    if (m_cdvl.CDVL_Detach) m_cdvl.CDVL_Detach();
    m_registry = nullptr;
    m_object = nullptr;
    m_cdvl = Functions();
    // dlopen counts the references: the last client's close unloads it.
    if (m_library) dlclose(m_library);
    m_library = nullptr;
}

bool ConduvelUser::SetName(const char* name, bool allowDuplicate)
{
    // Being unable to ask counts as success, so callers see false just when the library itself
    // refuses.
    if (!m_registry || !m_object || !m_cdvl.CDVL_SetName || !name) return true;
    return m_cdvl.CDVL_SetName(m_registry, m_object, name, allowDuplicate);
}

bool ConduvelUser::GetName(char* buffer)
{
    if (!m_registry || !m_object || !m_cdvl.CDVL_GetName || !buffer) return true;
    return m_cdvl.CDVL_GetName(m_registry, m_object, buffer);
}

// Compares each hand-written pointer type with the declaration in Conduvel2.h. A changed signature
// then stops the build, where the casts on dlsym's results would hide it.
CDVL_SAME_TYPE(CDVL_Attach)
CDVL_SAME_TYPE(CDVL_Detach)
CDVL_SAME_TYPE(CDVL_CreateConsumer)
CDVL_SAME_TYPE(CDVL_CreateProducer)
CDVL_SAME_TYPE(CDVL_DestroyConsumer)
CDVL_SAME_TYPE(CDVL_DestroyProducer)
CDVL_SAME_TYPE(CDVL_SetBlockSize)
CDVL_SAME_TYPE(CDVL_CountConnections)
CDVL_SAME_TYPE(CDVL_ResyncConsumers)
CDVL_SAME_TYPE(CDVL_SetName)
CDVL_SAME_TYPE(CDVL_GetName)
CDVL_SAME_TYPE(CDVL_GetConnectedProducer)
CDVL_SAME_TYPE(CDVL_ConnectConsumerToProducer)
CDVL_SAME_TYPE(CDVL_DisconnectConsumerFromProducer)
CDVL_SAME_TYPE(CDVL_GetProducerByName)
CDVL_SAME_TYPE(CDVL_GetProducerCount)
CDVL_SAME_TYPE(CDVL_GetProducerByIndex)
CDVL_SAME_TYPE(CDVL_PushSamples)
CDVL_SAME_TYPE(CDVL_PullSamples)
