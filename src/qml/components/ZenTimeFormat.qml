pragma Singleton
import QtQuick

// The app's two ways of writing a duration given in microseconds. Only whole
// seconds count; the rest is dropped, never rounded up.
QtObject {
    function _wholeSeconds(us) {
        return Math.max(0, Math.floor(us / 1000000))
    }

    function _twoDigits(n) {
        return n < 10 ? "0" + n : String(n)
    }

    // Running time: "m:ss", minutes as many digits as needed (no hour field).
    function clock(us) {
        const s = _wholeSeconds(us)
        return Math.floor(s / 60) + ":" + _twoDigits(s % 60)
    }

    // A cycle length in a sentence: "45s", "2 min", "1:30".
    function summary(us) {
        const s = _wholeSeconds(us)
        if (s < 60)
            return s + "s"
        const rest = s % 60
        return rest === 0 ? Math.floor(s / 60) + " min" : Math.floor(s / 60) + ":" + _twoDigits(rest)
    }
}
