import QtQuick
import QtQuick.Controls

// Opens a page over the home on the app's navigation stack ("nav-stack") and calls
// back once that page has closed again. Pages take the stack as `stack`.
// BillsPageOpener { id: opener; from: page }  …  opener.open(component, { billId: 7 }, () => reload())
QtObject {
    id: opener
    required property Item from
    property StackView stack: null
    property int depthBefore: -1
    property var whenClosed: null

    function findStack() {
        let s = opener.from
        while (s && s.objectName !== "nav-stack")
            s = s.parent
        return s
    }

    // False when there is no navigation stack to open it on.
    function open(page, properties, closed) {
        const s = findStack()
        if (!s)
            return false
        opener.depthBefore = s.depth
        opener.whenClosed = closed ?? null
        opener.stack = s
        s.push(page, Object.assign({ stack: s }, properties))
        return true
    }

    property Connections watch: Connections {
        target: opener.stack
        function onDepthChanged() {
            if (opener.depthBefore < 0 || opener.stack.depth > opener.depthBefore)
                return
            const closed = opener.whenClosed
            opener.depthBefore = -1
            opener.whenClosed = null
            opener.stack = null
            if (closed)
                closed()
        }
    }
}
