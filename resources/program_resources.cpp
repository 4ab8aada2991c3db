/*
 * Goes through the embedded files, registers each under its own name as a bitmap or an icon, then
 * adds the Info dialog template.
 */
#include "resources/program_resources.h"

#include <cstring>

#include "platform/resource_store.h"
#include "resources/embedded_files.h"
#include "resources/info_template.h"

void RegisterProgramResources() {
  for (const EmbeddedFile& file : AllEmbeddedFiles()) {
    // The file's own format tells a bitmap from an icon.
    const bool isBitmap = file.size >= 2 && std::memcmp(file.data, "BM", 2) == 0;
    if (isBitmap) {
      RegisterBitmapResource(file.name, file.data, file.size);
    } else {
      // Also taken by a file shorter than two bytes.
      RegisterIconResource(file.name, file.data, file.size);
    }
  }
  RegisterDialogTemplate(kInfoTemplateName, &InfoDialogTemplate());
}
