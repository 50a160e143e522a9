#include "core/presentation/NotchCommand.h"

namespace pellans {

// Payloads are hashed by their stored text rather than their enum value. Cases without a payload
// hash their index alone, so commands equal in case and payload hash the same.
size_t qHash(const NotchCommand& command, size_t seed) noexcept {
    const int index = command.index();
    if (const auto* view = std::get_if<NotchCommand::ViewRecentlyFinished>(&command.value))
        return qHashMulti(seed, index, view->pellanId);
    if (const auto* count = std::get_if<NotchCommand::CountAllThreads>(&command.value))
        return qHashMulti(seed, index, enumText(count->action));
    if (const auto* find = std::get_if<NotchCommand::FindLinearDeletion>(&command.value))
        return qHashMulti(seed, index, enumText(find->deletion));
    return qHashMulti(seed, index);
}

} // namespace pellans
