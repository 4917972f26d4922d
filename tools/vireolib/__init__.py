"""The Python library of Vireo's tools and end-to-end tests.

    engine     the engine (or any UCI program) as a child process, read with
               timeouts; the referee; what a test needs from its environment
    game       the refereed game loop with its adjudication and clocks
    pgn        standard algebraic notation, PGN written and read
    openings   the games' start positions
    rating     the calibration's maths: ratings fitted to results
    scripts    controller scripts run against a fresh engine
    tablebase  the test tablebases, an independent prober of them, games
               from their positions

The tools in tools/ import it as their own folder's package; the tests find
it through PYTHONPATH, which the build's test registration sets
(tests/e2e.cmake)."""
