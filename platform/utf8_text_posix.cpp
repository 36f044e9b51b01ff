#include "platform/utf8_text.h"

#include <clocale>
#include <locale.h>

namespace tarnwick {

namespace {

// Made once and kept: an archive names tens of thousands of entries through it. Its other categories are C's, which
// only matter to the library call made under it.
locale_t Utf8Locale()
{
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return utf8;
}

} // namespace

Utf8TextOnThisThread::Utf8TextOnThisThread()
{
    if (const locale_t utf8 = Utf8Locale(); utf8 != static_cast<locale_t>(0))
        previous_ = uselocale(utf8);
}

Utf8TextOnThisThread::~Utf8TextOnThisThread()
{
    if (previous_ != nullptr)
        uselocale(static_cast<locale_t>(previous_));
}

} // namespace tarnwick
