#include "platform/graphics/UIGraphics.h"

#include <vector>

static std::vector<CGContext*>& contextStack() {
    thread_local std::vector<CGContext*> stack;
    return stack;
}

CGContext* UIGraphicsGetCurrentContext() {
    return contextStack().empty() ? nullptr : contextStack().back();
}

void UIGraphicsPushContext(CGContext& context) {
    contextStack().push_back(&context);
}

void UIGraphicsPopContext() {
    if (!contextStack().empty()) contextStack().pop_back();
}
