#pragma once
// What an idle host process costs while it holds a plug-in: its share of one core and how often its
// threads wake, then the time from the host freeing the last instance to the end of the plug-in's
// message thread. Shared by the two idle hosts (the framework's hosting, and lilv); no framework here.
//
// Wake-ups are context switches (voluntary and not) summed over the process's threads, from
// /proc/self/task/*/status; the share of a core is the process's CPU time (all threads) over the
// idle wall time. The plug-in's message thread is the unnamed thread that loading started (the
// framework's name for it is longer than the 15 characters the kernel keeps, so it keeps the
// process's name).
#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace idle
{
struct Options
{
    std::string plugin;
    int instances = 1;
    double seconds = 5.0;
    double settle = 1.0;
    long long maxWakeups = -1;
    bool expectMessageThread = false;
    double unloadTimeout = 30.0;
};

inline const char* usage()
{
    return "PLUGIN [--instances N] [--seconds S] [--settle S] [--max-wakeups N]\n"
           "       [--expect-message-thread] [--unload-timeout S]\n"
           "  --max-wakeups N: fail when the process's threads woke more than N times while idle\n"
           "  --expect-message-thread: fail when loading started no message thread (nothing was measured)\n"
           "  --unload-timeout S: fail when the message thread still runs S seconds after the last free\n";
}

inline bool parse (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--instances" && hasValue)
            options.instances = std::max (1, std::atoi (argv[++i]));
        else if (arg == "--seconds" && hasValue)
            options.seconds = std::atof (argv[++i]);
        else if (arg == "--settle" && hasValue)
            options.settle = std::atof (argv[++i]);
        else if (arg == "--max-wakeups" && hasValue)
            options.maxWakeups = std::atoll (argv[++i]);
        else if (arg == "--unload-timeout" && hasValue)
            options.unloadTimeout = std::atof (argv[++i]);
        else if (arg == "--expect-message-thread")
            options.expectMessageThread = true;
        else if (options.plugin.empty() && arg.rfind ("--", 0) != 0)
            options.plugin = arg;
        else
            return false;
    }
    return !options.plugin.empty() && options.seconds > 0.0;
}

struct ThreadCount
{
    std::string name;
    long long wakeups = 0;
};
using Threads = std::map<long, ThreadCount>;

// Every thread of this process, by id: its name and its context switches so far.
inline Threads sampleThreads()
{
    Threads threads;
    auto* dir = opendir ("/proc/self/task");
    if (dir == nullptr)
        return threads;
    while (auto* entry = readdir (dir))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream status (std::string ("/proc/self/task/") + entry->d_name + "/status");
        ThreadCount count;
        std::string line;
        while (std::getline (status, line))
        {
            const auto value = line.substr (line.find (':') + 1);
            if (line.rfind ("Name:", 0) == 0)
                count.name = value.substr (value.find_first_not_of (" \t"));
            else if (line.rfind ("voluntary_ctxt_switches:", 0) == 0 ||
                     line.rfind ("nonvoluntary_ctxt_switches:", 0) == 0)
                count.wakeups += std::atoll (value.c_str());
        }
        threads[std::atol (entry->d_name)] = count;
    }
    closedir (dir);
    return threads;
}

inline bool threadExists (long tid)
{
    return access (("/proc/self/task/" + std::to_string (tid)).c_str(), F_OK) == 0;
}

inline double processCpuSeconds()
{
    timespec now{};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

inline double since (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// Idles (the instances are loaded and prepared), prints the figures, then frees the instances
// (`freeAllButLast`, then `freeLast`, timed) and waits for the message thread to end. `beforeLoad`
// is sampleThreads() from before the plug-in was loaded. Returns the process's exit code.
inline int measure (const Options& options, const std::string& title, const Threads& beforeLoad,
                    const std::function<void()>& freeAllButLast, const std::function<void()>& freeLast)
{
    // Whatever the plug-in does once after loading is left out of the idle figures.
    std::this_thread::sleep_for (std::chrono::duration<double> (options.settle));

    const auto mainName = beforeLoad.count (getpid()) ? beforeLoad.at (getpid()).name : std::string();
    const auto before = sampleThreads();
    const auto cpuBefore = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for (std::chrono::duration<double> (options.seconds));
    const auto wall = since (start);
    const auto cpu = processCpuSeconds() - cpuBefore;
    const auto after = sampleThreads();

    std::printf ("%s, %d instance%s, idle for %.1f s, no window, no audio\n", title.c_str(),
                 options.instances, options.instances == 1 ? "" : "s", wall);
    long long wakeups = 0;
    std::vector<long> messageThreads;
    for (const auto& [tid, count] : after)
    {
        const auto old = before.find (tid);
        const auto woke = count.wakeups - (old != before.end() ? old->second.wakeups : 0);
        wakeups += woke;
        const bool startedByLoading = beforeLoad.count (tid) == 0;
        const bool isMessageThread = startedByLoading && count.name == mainName;
        if (isMessageThread)
            messageThreads.push_back (tid);
        std::printf ("  thread %-16s %8lld wake-ups%s\n", count.name.c_str(), woke,
                     isMessageThread   ? "  (the plug-in's message thread)"
                     : tid == getpid() ? "  (the host's main thread, asleep)"
                                       : "");
    }
    const auto cpuPercent = 100.0 * cpu / wall;
    const auto wakeupsPerSecond = (double)wakeups / wall;
    std::printf ("  process: %.3f %% of one core, %lld wake-ups (%.1f a second)\n", cpuPercent, wakeups,
                 wakeupsPerSecond);

    freeAllButLast();
    const auto unloadStart = std::chrono::steady_clock::now();
    freeLast();
    bool ended = true;
    for (auto tid : messageThreads)
    {
        while (threadExists (tid) && since (unloadStart) < options.unloadTimeout)
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        ended = ended && !threadExists (tid);
    }
    const auto unloadMs = 1000.0 * since (unloadStart);
    if (messageThreads.empty())
        std::printf ("  unload: the plug-in ran no message thread of its own\n");
    else if (ended)
        std::printf ("  unload: the message thread ended %.2f ms after the host freed the last instance\n",
                     unloadMs);
    else
        std::printf (
            "  unload: the message thread still runs %.0f s after the host freed the last instance\n",
            options.unloadTimeout);
    std::printf ("RESULT cpu_percent=%.3f wakeups=%lld wakeups_per_second=%.1f unload_ms=%.2f\n", cpuPercent,
                 wakeups, wakeupsPerSecond, messageThreads.empty() || !ended ? -1.0 : unloadMs);

    int result = 0;
    if (options.expectMessageThread && messageThreads.empty())
    {
        std::printf ("FAIL: loading the plug-in started no message thread\n");
        result = 1;
    }
    if (options.maxWakeups >= 0 && wakeups > options.maxWakeups)
    {
        std::printf ("FAIL: the idle host woke %lld times in %.1f s, more than %lld\n", wakeups, wall,
                     options.maxWakeups);
        result = 1;
    }
    if (!ended)
    {
        std::printf ("FAIL: the plug-in's message thread did not end after the last instance was freed\n");
        result = 1;
    }
    std::fflush (stdout);
    return result;
}
} // namespace idle
