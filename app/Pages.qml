import QtQuick
import Tillora

// Every page of the app by the key views and controllers open it with: the home's
// tabs, and the pages that go over the home. Navigator reads this map; nothing else
// names a page's file or type to open it. Never shown: the item only holds the pages.
Item {
    readonly property var pages: ({
        // The home's tabs.
        "today": today,
        "insights": insights,
        "till": till,
        "bills": bills,
        "stock": stock,
        "me": me,
        // Over the home.
        "bill": bill,
        "bill-done": billDone,
        "customer-return": customerReturn,
        "return-requests": returnRequests,
        "worklist": worklist,
        "task": task,
        "held": held,
        "team": team,
        "payslip": payslip,
        "printer": printer,
        "receive": receive,
        "count-list": countList,
        "count": count,
        "expiry": expiry,
        "help": help,
        "apps": apps
    })

    Component { id: today; TodayScreen {} }
    Component { id: insights; InsightsScreen {} }
    Component { id: till; TillScreen {} }
    Component { id: bills; BillsScreen {} }
    Component { id: stock; StockScreen {} }
    Component { id: me; MeScreen {} }

    Component { id: bill; BillView {} }
    Component { id: billDone; BillDoneScreen {} }
    Component { id: customerReturn; ReturnScreen {} }
    Component { id: returnRequests; ReturnsScreen {} }
    Component { id: worklist; WorklistScreen {} }
    Component { id: task; TaskScreen {} }
    Component { id: held; HeldScreen {} }
    Component { id: team; TeamScreen {} }
    Component { id: payslip; PayslipScreen {} }
    Component { id: printer; ReceiptPrinterScreen {} }
    Component { id: receive; ReceiveScreen {} }
    Component { id: countList; CountsScreen {} }
    Component { id: count; CountScreen {} }
    Component { id: expiry; ExpiryScreen {} }
    Component { id: help; ZuliHelpPage {} }
    Component { id: apps; ZuliAppsPage {} }
}
