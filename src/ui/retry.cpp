/*
 * Loops over a step, which starts from its beginning on Retry; exceptions other than
 * platform::Error pass through to the caller.
 */
#include "ui/retry.h"

#include "platform/errors.h"
#include "prompt/prompt.h"

namespace Code {

bool RetryStep(const std::function<void()>& step) {
    for (;;) {
        try {
            step();
            return true;
        } catch (const platform::Error& error) {
            if (ErrorPrompt(error.Number()) != PromptAnswer::Retry) {
                return false;
            }
        }
    }
}

}  // namespace Code
