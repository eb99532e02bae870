import QtQuick
import Tillora

// The time left until `until` ("1d 2h 5m", "0h 59m"), else `after`; drawn again
// every 30 seconds while shown.
Text {
    id: countdown
    property alias until: countdownState.until
    property alias after: countdownState.after
    property color colour: Theme.onSurface

    ZuliPlacesCountdownState {
        id: countdownState
    }

    text: countdownState.text
    textFormat: Text.PlainText
    font.pixelSize: 24
    font.weight: 800
    color: colour
    wrapMode: Text.Wrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
