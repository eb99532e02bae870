import QtQuick

// Every page of the app by the key views and controllers open it with: the home's
// tabs, and the pages that go over the home. Navigator reads this map and makes a
// page's type only when its key is first asked for; nothing else names a page's
// file or type to open it.
QtObject {
    readonly property var pages: ({
        // The home's tabs.
        "today": "TodayScreen",
        "insights": "InsightsScreen",
        "till": "TillScreen",
        "bills": "BillsScreen",
        "stock": "StockScreen",
        "me": "MeScreen",
        // Over the home.
        "bill": "BillView",
        "bill-done": "BillDoneScreen",
        "customer-return": "ReturnScreen",
        "return-requests": "ReturnsScreen",
        "worklist": "WorklistScreen",
        "task": "TaskScreen",
        "held": "HeldScreen",
        "team": "TeamScreen",
        "payslip": "PayslipScreen",
        "printer": "ReceiptPrinterScreen",
        "receive": "ReceiveScreen",
        "count-list": "CountsScreen",
        "count": "CountScreen",
        "expiry": "ExpiryScreen",
        "help": "ZuliHelpPage",
        "apps": "ZuliAppsPage"
    })
}
