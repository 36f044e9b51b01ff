/*
 * Both ends do nothing here, so previous_ stays null.
 */
#include "platform/utf8_text.h"

namespace tarnwick {

Utf8TextOnThisThread::Utf8TextOnThisThread() = default;

Utf8TextOnThisThread::~Utf8TextOnThisThread() = default;

} // namespace tarnwick
