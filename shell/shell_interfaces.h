// SPDX-License-Identifier: GPL-3.0-or-later
// What the window logic needs from its surroundings, as small interfaces, so
// that the search, dispatch and worker logic run the same under the Qt window,
// the headless command line and the tests' fakes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The window's own page.
class IPageHost {
public:
    virtual ~IPageHost() = default;
    // The "value" of the element with this id, as GBK text; "" when there is no such element.
    virtual std::string GetElementValue(const std::string& id) = 0;
    // Calls a global script function with text arguments (GBK); the result is ignored.
    virtual void CallScript(const std::string& function, const std::vector<std::string>& args) = 0;
    // A message box owned by the window with the system's default caption and an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
};

class IClock {
public:
    virtual ~IClock() = default;
    // Seconds since 1970.
    virtual int64_t Now() const = 0;
    // Milliseconds on the same clock, for how long a site took.
    virtual int64_t NowMs() const { return Now() * 1000; }
    // Today's local date as "%Y-%m-%d".
    virtual std::string Today() const = 0;
};

class SystemClock : public IClock {
public:
    int64_t Now() const override;
    int64_t NowMs() const override;
    std::string Today() const override;
};

// Runs work away from the window's thread and its continuation back on it.
class IBackgroundRunner {
public:
    virtual ~IBackgroundRunner() = default;
    virtual void Run(std::function<void()> work, std::function<void()> thenOnWindowThread) = 0;
};

// Whether a navigation leaves an entry in the browser's history.
enum class NavigateFlags { kNone, kNoHistory };

// A browser that a worker drives.
class IBrowserBackend {
public:
    virtual ~IBrowserBackend() = default;
    // An empty body means a GET.
    virtual void Navigate(
        const std::string& url, NavigateFlags flags, const std::string& headers, const std::string& body)
        = 0;
    virtual void Stop() = 0;
};
