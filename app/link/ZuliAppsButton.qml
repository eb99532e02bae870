import QtQuick
import QtQuick.Layouts
import Tillora

// The suite's buttons at the end of the home's app bar.
RowLayout {
    id: row
    objectName: "zuli-apps-button"
    spacing: 0

    ZuliHelpButton {}
}
