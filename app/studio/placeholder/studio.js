// The page's script is not part of this build.
