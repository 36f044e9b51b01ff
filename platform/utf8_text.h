#pragma once

namespace tarnwick {

// While it lives, the C library reads multibyte text as UTF-8 on the calling thread, whatever the process's locale (the
// command line leaves it at "C"): for a library that converts names through the locale, so that UTF-8 names pass
// through it as they are. Nothing on Windows, where such libraries convert through the wide calls.
class Utf8TextOnThisThread {
public:
    Utf8TextOnThisThread();
    ~Utf8TextOnThisThread();
    Utf8TextOnThisThread(const Utf8TextOnThisThread&) = delete;
    Utf8TextOnThisThread& operator=(const Utf8TextOnThisThread&) = delete;

private:
    void* previous_ = nullptr; // the thread's locale before, a locale_t; null when it was left as it was
};

} // namespace tarnwick
