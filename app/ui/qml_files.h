#pragma once

// Qt 6.4 does not search "qrc:/qt/qml" for modules, so `import Tillora` alone sees only
// the module's C++ types. This registers every QML file of the module as a type of
// `Tillora` by its file name, so any document (and any engine) can use SectionCard,
// HomeShell, ... Call once, after qml_register_types_Tillora().
namespace qml_files {
void registerAll();
}
