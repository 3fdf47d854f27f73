// The real-time kernel stand-in.
