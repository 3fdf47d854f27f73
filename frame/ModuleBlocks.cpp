// Module data blocks read by the loader: the configuration section and the signature block.
