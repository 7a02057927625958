#include "integration/file_associations.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <shlobj.h>

#include "engine/install_context.h"
#include "engine/member_pipeline.h"
#include "engine/step_failures.h"
#include "platform/first_failure.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace lumivane {

namespace {

const std::wstring kClassesKey = L"Software\\Classes";
const std::wstring kImageProgId = L"Quarnel.LumivaneX.1.Image";
const std::wstring kSidecarProgId = L"Quarnel.LumivaneX.1.Sidecar";
const std::wstring kCommandProgId = L"Quarnel.LumivaneX.1.Command";
const wchar_t kOpenWithKey[] = L"OpenWithProgIds";

struct ProductProgId {
  const std::wstring& progId;
  const wchar_t* description;
  int iconIndex;
  const wchar_t* ownExtension;  // the product's own document type opened by it, if any
};

// In the order of registration.
const ProductProgId kProductProgIds[] = {
    {kImageProgId, L"Quarnel Photo File", 0, nullptr},
    {kSidecarProgId, L"Quarnel Adjustments File", 0, L".lumivane"},
    {kCommandProgId, L"Lumivane Command File", 1, L".lumivaneCommand"},
};

// One value that the associations write below Software\Classes.
struct ClassesValue {
  std::wstring subkey;
  std::wstring valueName;
  std::wstring text;
};

// Adds |progId| to the Open-with programs of |extension| (with its dot); the extension's default
// program is left alone.
void AddOpenWith(const std::wstring& extension, const std::wstring& progId,
                 std::vector<ClassesValue>* values) {
  values->push_back({extension + L"\\" + kOpenWithKey, progId, L""});
}

void AddProgId(const std::wstring& progId, const std::wstring& description,
               const std::wstring& program, int iconIndex, std::vector<ClassesValue>* values) {
  const std::wstring quoted = Quoted(program);
  values->push_back({progId, L"", description});
  values->push_back({progId + L"\\DefaultIcon", L"", quoted + L"," + std::to_wstring(iconIndex)});
  // No blank between the two quoted parts: the registered text must stay exactly this.
  values->push_back({progId + L"\\shell\\open\\command", L"", quoted + L"\"%1\""});
}

// Writes |values| below the machine's classes key (64-bit view), opened once for them all, and
// notes each failure in |failures| in the order of the values. Each write takes a few round trips
// to the registry (under Wine, to its server), so several threads write at once. Where the key
// cannot be opened, each value is written by its full path, and fails as that write does.
void WriteClassesValues(const std::vector<ClassesValue>& values, StepFailures& failures) {
  UniqueHkey classes;
  if (CreateKeyForWriting(HKEY_LOCAL_MACHINE, kClassesKey, RegistryView::Bits64, &classes))
    classes.reset();
  std::vector<LONG> results(values.size());
  ForEachOnWorkers(static_cast<int>(values.size()), ExtractionLimits().workers, [&](int i) {
    const ClassesValue& value = values[static_cast<size_t>(i)];
    results[static_cast<size_t>(i)] =
        classes ? WriteString(classes.get(), value.subkey, value.valueName, value.text,
                              RegistryView::Bits64)
                : WriteString(HKEY_LOCAL_MACHINE, kClassesKey + L"\\" + value.subkey,
                              value.valueName, value.text, RegistryView::Bits64);
  });
  for (size_t i = 0; i < values.size(); ++i)
    (void)failures.NoteValue(results[i], HKEY_LOCAL_MACHINE, kClassesKey + L"\\" + values[i].subkey,
                             values[i].valueName);
}

}  // namespace

std::wstring ProductExecutablePath(const std::wstring& productName) {
  const bool mainApplication = productName == Product().product;
  const std::wstring& folder = mainApplication ? Product().company : kPublisherFolder;
  const std::wstring executable =
      mainApplication ? MainApplicationFileName(productName) : productName + L" x64.exe";
  const std::wstring programFiles = ProgramFiles64();
  // Without it the path would be relative: no program of the product's is found there.
  if (programFiles.size() < kShortestFolderPath) return {};
  return PathParts(programFiles).Append(folder).Append(productName).Append(executable).Join();
}

void AssociatedExtensions(std::vector<std::wstring>& list) {
  list = {L"jpeg", L"jpg", L"tif", L"tiff", L"cr2", L"crw", L"nef", L"dng", L"raw", L"erf",
          L"raf",  L"3fr", L"fff", L"arw",  L"dcr", L"kdc", L"mrw", L"mos", L"iiq", L"rwl",
          L"mef",  L"mfw", L"nrw", L"orf",  L"rw2", L"pef", L"srw", L"x3f", L"srf", L"sr2"};
}

void RegisterProgId(const std::wstring& progId, const std::wstring& description,
                    const std::wstring& program, int iconIndex, StepFailures& failures) {
  std::vector<ClassesValue> values;
  AddProgId(progId, description, program, iconIndex, &values);
  WriteClassesValues(values, failures);
}

void NotifyAssociationsChanged() {
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

StepResult RegisterFileAssociations(InstallContext& context) {
  std::vector<std::wstring> extensions;
  AssociatedExtensions(extensions);
  // Everything the step writes is noted first; a rollback gives back what was there.
  std::vector<InstallContext::RegistryRecord> records;
  for (const ProductProgId& entry : kProductProgIds) {
    records.push_back(
        {HKEY_LOCAL_MACHINE, kClassesKey + L"\\" + entry.progId, L"", RegistryView::Bits64, true});
    if (entry.ownExtension)
      records.push_back({HKEY_LOCAL_MACHINE,
                         kClassesKey + L"\\" + entry.ownExtension + L"\\" + kOpenWithKey,
                         entry.progId, RegistryView::Bits64});
  }
  for (const std::wstring& extension : extensions)
    records.push_back({HKEY_LOCAL_MACHINE, kClassesKey + L"\\." + extension + L"\\" + kOpenWithKey,
                       kImageProgId, RegistryView::Bits64});
  if (!context.RecordRegistry(records)) return {};
  StepFailures failures(context);
  const std::wstring executable = ProductExecutablePath(Product().product);
  if (executable.empty()) {
    (void)failures.Note(FolderLookUpError(kProgramFiles64Source), kProgramFiles64Source);
    return failures.Result();
  }
  std::vector<ClassesValue> values;
  for (const ProductProgId& entry : kProductProgIds) {
    AddProgId(entry.progId, entry.description, executable, entry.iconIndex, &values);
    if (entry.ownExtension) AddOpenWith(entry.ownExtension, entry.progId, &values);
  }
  for (const std::wstring& extension : extensions)
    AddOpenWith(L"." + extension, kImageProgId, &values);
  WriteClassesValues(values, failures);
  context.RunAside(NotifyAssociationsChanged);
  return failures.Result();
}

DWORD RemoveFileAssociations() {
  FirstFailure failure;
  for (const std::wstring* progId : {&kImageProgId, &kSidecarProgId})
    failure.Keep(DeleteTree(HKEY_LOCAL_MACHINE, kClassesKey, *progId, RegistryView::Bits64));
  std::vector<std::wstring> extensions;
  AssociatedExtensions(extensions);
  for (const std::wstring& extension : extensions)
    failure.Keep(DeleteValue(HKEY_LOCAL_MACHINE,
                             kClassesKey + L"\\." + extension + L"\\" + kOpenWithKey, kImageProgId,
                             RegistryView::Bits64));
  return failure.Error();
}

}  // namespace lumivane
