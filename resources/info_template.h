// The Info dialog: a short help text and an OK button.
#pragma once

#include "platform/resource_store.h"

inline constexpr const char* kInfoTemplateName = "INFO";

const DialogTemplate& InfoDialogTemplate();
