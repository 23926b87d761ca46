// The settings reader leaves no copy of the password in the memory it used.
// This program replaces the allocation functions: every block is handed out
// zeroed (so no earlier owner's bytes can be found in it) and, while a search
// is armed, searched for the password when it is released. The reading runs
// on a thread whose stack the test provides and searches after the thread has
// ended. The sink takes the password as the program does, into a secret.
#include "secret.h"
#include "settings_file.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <string_view>

namespace {

std::atomic<bool> g_armed{false};
std::string_view g_sought;
std::atomic<int> g_releasedWithIt{0};

constexpr std::size_t kHeader = alignof(std::max_align_t);

// A plain byte loop: the search must also read stack bytes that the address
// sanitizer may still mark as belonging to ended frames.
__attribute__((no_sanitize_address)) bool holds(const unsigned char* p, std::size_t n, std::string_view sought)
{
    for (std::size_t i = 0; i + sought.size() <= n; ++i) {
        std::size_t k = 0;
        while (k < sought.size() && p[i + k] == static_cast<unsigned char>(sought[k]))
            ++k;
        if (k == sought.size())
            return true;
    }
    return false;
}

void* allocate(std::size_t n) noexcept
{
    auto* base = static_cast<unsigned char*>(std::malloc(kHeader + n));
    if (!base)
        return nullptr;
    std::memset(base, 0, kHeader + n);
    std::memcpy(base, &n, sizeof n);
    return base + kHeader;
}

void release(void* p) noexcept
{
    if (!p)
        return;
    unsigned char* base = static_cast<unsigned char*>(p) - kHeader;
    std::size_t n = 0;
    std::memcpy(&n, base, sizeof n);
    if (g_armed.load() && holds(static_cast<unsigned char*>(p), n, g_sought))
        ++g_releasedWithIt;
    std::free(base);
}

} // namespace

void* operator new(std::size_t n)
{
    if (void* p = allocate(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n)
{
    if (void* p = allocate(n))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace fondrest {
namespace {

// Runs work on a thread of its own, on a stack the test provides, and tells
// whether that stack holds sought once work has returned. The search runs on
// the same thread right after work, before the thread's own ending can
// write over the frames work left.
bool stackKeeps(const std::function<void()>& work, std::string_view sought)
{
    constexpr std::size_t kStack = 8u << 20;
    void* stack = ::mmap(nullptr, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(stack, MAP_FAILED);
    if (stack == MAP_FAILED)
        return false;
    struct Run {
        const std::function<void()>& work;
        const unsigned char* stack;
        std::string_view sought;
        bool kept = false;
    } run{work, static_cast<const unsigned char*>(stack), sought};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, stack, kStack);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attr,
        [](void* arg) -> void* {
            auto* r = static_cast<Run*>(arg);
            r->work();
            r->kept = holds(r->stack, kStack, r->sought);
            return nullptr;
        },
        &run);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(created, 0);
    if (created == 0)
        pthread_join(thread, nullptr);
    ::munmap(stack, kStack);
    return run.kept;
}

// Leaves a copy of text in a frame of its own, like a buffer of a function
// that has returned.
__attribute__((noinline)) void leaveCopy(std::string_view text)
{
    volatile char copy[64] = {};
    for (std::size_t i = 0; i < text.size() && i < sizeof copy; ++i)
        copy[i] = text[i];
    (void)copy[0];
}

// The searches find a copy where there is one.
TEST(SettingsMemory, TheSearchesFindACopyLeftBehind)
{
    const std::string sought = "Zq9-left-behind-on-purpose";
    g_sought = sought;
    g_releasedWithIt = 0;
    g_armed = true;
    delete[] std::strcpy(new char[sought.size() + 1], sought.c_str());
    g_armed = false;
    EXPECT_EQ(g_releasedWithIt.load(), 1) << "a released block";

    EXPECT_TRUE(stackKeeps([&sought] { leaveCopy(sought); }, sought)) << "a stack";
}

TEST(SettingsMemory, ReadingLeavesNoCopyOfThePassword)
{
    const auto dir = std::filesystem::temp_directory_path() / ("fondrest-settings-memory-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "zorak.dll";
    struct Row {
        const char* name;
        std::string password; // Windows-1251
    };
    const Row rows[] = {
        {"short, kept inside a string object", "\xCF\xE0\xF0\xEE\xEB\xFC-7q"},
        {"long, kept on the heap", "Zq9-\xCF\xE0\xF0\xEE\xEB\xFC-\xE4\xEB\xE8\xED\xED\xFB\xE9-31"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::ofstream(path, std::ios::binary) << "Server Name=srv\r\nUser Name=sa\r\nPassword=" << row.password
                                              << "\r\nDatabase Name=velmora\r\nOEMConvert=on";
        SecretString received;
        g_sought = row.password;
        g_releasedWithIt = 0;
        g_armed = true;
        const bool keptOnStack = stackKeeps(
            [&] {
                auto file = SettingsFile::open(path);
                ASSERT_TRUE(file);
                EXPECT_TRUE(file->read([&received](SettingKey key, const std::string& value) {
                    if (key == SettingKey::Password)
                        received = value;
                }));
                file->close();
            },
            row.password);
        g_armed = false;
        EXPECT_EQ(received.str(), row.password) << "the password was read";
        EXPECT_FALSE(keptOnStack) << "a copy on the reading thread's stack";
        EXPECT_EQ(g_releasedWithIt.load(), 0) << "released blocks that still held it";
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace fondrest
