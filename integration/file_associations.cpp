#include "integration/file_associations.h"

#include "engine/install_job.h"

std::wstring ProductExecutablePath(const std::wstring&) { return {}; }

void AssociatedExtensions(std::vector<std::wstring>& list) { list.clear(); }

void InstallJob::RegisterFileAssociations(IInstallProgressEventSink*) {}

void RemoveFileAssociations() {}
