// Anchors the test-support library; the doubles and fixture builders live beside it.
