import QtQuick
import QtQuick.Controls
import Tillora

// The Today tab as the home shows it: a page below the app's navigation stack.
Item {
    width: 800
    height: 2400
    property string askedTab: ""

    PageStack {
        anchors.fill: parent
        initialItem: TodayScreen {
            onTabRequested: key => askedTab = key
        }
    }
}
