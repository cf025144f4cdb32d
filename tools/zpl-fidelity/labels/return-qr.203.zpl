^XA
^PW812^LL1218
^FO40,40^A0N,50,50^FDRETURN LABEL^FS
^FO40,110^A0N,26,26^FDScan at any drop-off point^FS
^FO200,180^BQN,2,8^FDMA,https://returns.example.com/r/8C4F-22A1-99D0^FS
^FO40,640^GB732,2,2^FS
^FO40,670^A0N,30,30^FDRMA 8C4F-22A1-99D0^FS
^FO40,720^A0N,30,30^FDItems: 2   Reason: size^FS
^FO40,780^FB732,3,8,L,0^A0N,26,26^FDPlease pack the items in their original bag and seal the parcel before you hand it in.^FS
^BY2,3,100^FO120,900^BCN,100,Y,N,N^FDRT8C4F22A199D0^FS
^XZ
