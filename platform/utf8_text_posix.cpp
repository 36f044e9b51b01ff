#include "platform/utf8_text.h"

#include <clocale>
#include <locale.h>

namespace tarnwick {

Utf8TextOnThisThread::Utf8TextOnThisThread()
{
    // Only the reading of characters changes; messages and the rest stay the thread's.
    const locale_t base = duplocale(uselocale(static_cast<locale_t>(0)));
    if (base == static_cast<locale_t>(0))
        return;
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", base);
    if (utf8 == static_cast<locale_t>(0)) {
        freelocale(base);
        return;
    }
    utf8_ = utf8;
    previous_ = uselocale(utf8);
}

Utf8TextOnThisThread::~Utf8TextOnThisThread()
{
    if (utf8_ == nullptr)
        return;
    uselocale(static_cast<locale_t>(previous_));
    freelocale(static_cast<locale_t>(utf8_));
}

} // namespace tarnwick
