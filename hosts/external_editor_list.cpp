// The product's own list of external editors.

#include "engine/install_job.h"

void InstallJob::WriteExternalEditorList() {}

void InstallJob::AppendExternalEditorLine(IQuarnelHost*, int, bool) {}
