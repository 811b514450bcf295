[playlist]
NumberOfEntries=2
File1=a.mp3
Title1=First
File2=http://127.0.0.1/s
Version=2
